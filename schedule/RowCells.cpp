/*
 * Builds the parts of a playlist row: its four automation cell objects from the automation string,
 * its running end times from the row above, and new clip or live items that are written into a row
 * in one go. A row's cells are members of one RowCellBlock, handed out as aliasing shared
 * pointers. A static pattern block for the last automation string seen is copied for each row, so
 * a run of equal strings is parsed once. clipitem checks a file before any row is touched, and
 * fillnewitem then writes the whole item into an existing row.
 */
#include "schedule/RowCells.h"

#include "core/Globals.h"
#include "core/PlayoutMedia.h"
#include "core/SameText.h"
#include "schedule/AutomationBits.h"
#include "schedule/ButtonsOptCell.h"
#include "schedule/CustomCellListbox.h"
#include "schedule/PlaylistColumns.h"
#include "schedule/PopupCell.h"
#include "schedule/RowTimes.h"
#include "schedule/ScheduleFile.h"
#include "schedule/blockcolorcell.h"

#include <QFileInfo>

#include <array>
#include <optional>

namespace {

// A row's four cells in one block of memory: a long playlist makes thousands at once. Each cell
// handed out keeps the block alive.
struct RowCellBlock
{
    // Each cell takes its state from the parsed string; the keyer, logo and GPI cells also get the
    // position of their field in the automation string.
    explicit RowCellBlock(const AutomationBits &bits)
        : source(bits.source)
        , keyer(bits.keyer, AutomationBits::kKeyerPosition)
        , logos(bits.logos, AutomationBits::kLogoPosition)
        , gpis(bits.gpis, AutomationBits::kGpiPosition)
    {}

    // The cells of another row of the same automation string: its states are shared until one
    // changes; the source cell is made anew, as the switcher labels may have changed since.
    RowCellBlock(const RowCellBlock &like, int sourceIndex)
        : source(sourceIndex)
        , keyer(like.keyer)
        , logos(like.logos)
        , gpis(like.gpis)
    {}

    PopupCell source;
    blockcolorcell keyer;
    ButtonsOptCell logos;
    blockcolorcell gpis;
};

// The four cells of columns 15 to 18, in order. Rows of a schedule mostly repeat one automation
// string, so the last string's cells serve as a pattern that is copied (never handed out itself).
std::array<std::shared_ptr<CustomCell>, 4> automationcells(const QString &autostring)
{
    // These persist across calls: a string equal to the last one is not parsed again, and the
    // pattern's source index is kept because the copy constructor builds the source cell anew from
    // it.
    static QString patternString;
    static int patternSource = 0;
    static std::optional<RowCellBlock> pattern;
    if (!pattern || autostring != patternString) {
        const AutomationBits bits = AutomationBits::fromString(autostring);
        pattern.emplace(bits);
        patternString = autostring;
        patternSource = bits.source;
    }
    // Each row gets its own block copied from the pattern; the pattern itself never leaves this
    // function.
    const auto block = std::make_shared<RowCellBlock>(*pattern, patternSource);
    // The aliasing constructor points each pointer at one member while all four share ownership of
    // the block, so the block lives until the last of its cells is released.
    return {std::shared_ptr<CustomCell>(block, &block->source),
            std::shared_ptr<CustomCell>(block, &block->keyer),
            std::shared_ptr<CustomCell>(block, &block->logos),
            std::shared_ptr<CustomCell>(block, &block->gpis)};
}
} // namespace

void makeautomationcells(CustomCellListbox &grid, int row, const QString &autostring)
{
    // The cells go into columns 15, 16, 17 and 18 in the block's order: source, keyer, logos,
    // GPIs.
    int column = PlaylistColumn::SourceCell;
    for (std::shared_ptr<CustomCell> &cell : automationcells(autostring)) {
        grid.setCustomCell(row, column++, std::move(cell));
    }
}

void makeautomationcells(ListBoxModel::Row &row, CustomCellListbox &grid)
{
    // A row whose line stopped before column 13 has no automation string and gets no cells; a
    // 14-field line has 14 cells and passes.
    if (row.cells.size() <= PlaylistColumn::AutoString) {
        return;
    }
    // The tags are sized to exactly 19 so that columns 15 to 18 exist.
    row.tags.resize(PlaylistColumn::SourceCell + 4);
    int column = PlaylistColumn::SourceCell;
    for (std::shared_ptr<CustomCell> &cell :
         automationcells(row.cells.at(PlaylistColumn::AutoString))) {
        // The row is not in the grid yet, so each cell is bound to the grid here.
        cell->setOwner(&grid);
        row.tags[column++] = std::move(cell);
    }
}

void makerunningend(ListBoxModel::Row &row, const ListBoxModel::Row *before)
{
    using namespace PlaylistColumn;
    // The first row starts from 0 seconds; any other row starts from the running end text of the
    // row above, so rows must be built from the top down.
    const double above = before ? RowTimes::decimalValue(before->cells.value(RunningEnd)) : 0;
    const RowTimes::RunningEnd end = RowTimes::runningEnd(above, row.cells.value(Duration));
    // Makes sure columns 4 and 6 exist on a short row.
    if (row.cells.size() <= RunningEndText) {
        row.cells.resize(RunningEndText + 1);
    }
    // A text already right (a schedule saved by the program) is kept as it was read.
    if (row.cells.at(RunningEnd) != end.decimal.view()) {
        row.cells[RunningEnd] = end.decimal.view();
    }
    if (row.cells.at(RunningEndText) != end.display.view()) {
        row.cells[RunningEndText] = end.display.view();
    }
}

QString paddedautostring(const QString &autostring)
{
    // The string is padded and then cut: "12" becomes "12" followed by 36 zeros, and a string of
    // 38 characters or more keeps only its first 38.
    return (autostring + QString(37, QLatin1Char('0'))).left(38);
}

std::optional<NewItem> clipitem(const QString &file, QString *error)
{
    const QFileInfo info(file);
    const QString path = info.absoluteFilePath();
    // Every failure goes through here: the reason is written to error when one is given, and the
    // answer is empty.
    auto fail = [error](const QString &why) -> std::optional<NewItem> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    // The checks run in order: the path's characters, then whether the file exists, then whether
    // it opens as a movie.
    if (!ScheduleFile::fitsACell(path)) {
        return fail(QStringLiteral("its path holds a TAB, CR or LF, which a schedule file cannot "
                                   "carry; rename it"));
    }
    if (!info.isFile()) {
        return fail(QStringLiteral("not found"));
    }
    QString why;
    const std::shared_ptr<Movie> movie = PlayoutMedia::openClip(path, &why);
    if (!movie) {
        return fail(why);
    }
    // Status "1" marks a clip that is present; the automation string is all zeros and the id comes
    // from getitemid.
    return NewItem{path,
                   info.fileName(),
                   PlayoutMedia::durationSeconds(*movie),
                   QStringLiteral("1"),
                   QString(38, QLatin1Char('0')),
                   Globals::get().getitemid(QStringLiteral("I"))};
}

NewItem liveitem(const QString &type, int seconds, int source)
{
    const bool held = sameText(type, "Live Hold");
    return NewItem{QStringLiteral("Live"),
                   held ? QStringLiteral("Live Event Hold") : QStringLiteral("Live Event Timed"),
                   double(seconds),
                   QStringLiteral("3"),
                   AutomationBits::withSource(source),
                   Globals::get().getitemid(QStringLiteral("I"))};
}

void fillnewitem(CustomCellListbox &grid, int row, const NewItem &item)
{
    using namespace PlaylistColumn;
    // Each setCell redraws its row, so a fill asks for one redraw for each cell it writes.
    grid.setCell(row, Location, item.location);
    grid.setCell(row, Name, item.name);
    grid.setCell(row, Duration, RowTimes::decimalText(item.seconds));
    grid.setCell(row, DurationText, RowTimes::secondstodistime(item.seconds));
    grid.setCell(row, Status, item.status);
    grid.setCell(row, InPoint, QStringLiteral("0"));
    grid.setCell(row, OutPoint, QStringLiteral("0"));
    grid.setCell(row, AutoString, item.autostring);
    grid.setCell(row, ItemId, item.itemid);
    // The cells come last, built from the same automation string that was just written to column
    // 13.
    makeautomationcells(grid, row, item.autostring);
}
