#pragma once

#include "platform/Controls.h"
#include "platform/SharedInstance.h"

#include <QWidget>

#include <memory>

class Movie;
class QTSampleDescriptionMBS;
class QTTrack;
class QTreeWidget;

// "Movie Stats": shows how the program movie is built: its tracks with their media type and
// length, the sample descriptions of the chosen track and the fields of the chosen description.
// It reads and changes nothing. The lists stay tied to the movie they were made from (themovie)
// until Refresh lists the program movie of that moment. A row of the track and media lists keeps
// the 1-based index of its track or description in a hidden column, since a track that cannot be
// had gets no row. One shared instance, made hidden; closing it destroys it.
class MovieStatsWin : public QWidget, public SharedInstance<MovieStatsWin>
{
    Q_OBJECT

public:
    // The shared instance (get(), exists(), destroy()): made (hidden) on first use, which lists
    // Globals::activemovie.
    using SharedInstance::destroy;

    void TList_Change();
    void MList_Change();
    // "Refresh": lists the program movie of this moment.
    void BevelButton1_Action();
    void Event_Open();

    // Lists the tracks of m in TList ("vide, 12.0s"); no track row is chosen after it.
    void listtracks(std::shared_ptr<Movie> m);
    // Adds the sample descriptions of a track to MList, by codec type.
    void listmedia(const QTTrack &track);
    // Adds the fields of one description to DList, one "Label: value" row each.
    void listdata(const QTSampleDescriptionMBS &desc);

    // "?" for an empty text, else the text as it is (blanks kept).
    static QString cs(const QString &s);
    // "red green blue" in decimal.
    static QString col(const QColor &c);
    // "true" or "false".
    static QString boolText(bool b);

    QTreeWidget *TList = nullptr; // "Tracks"
    QTreeWidget *MList = nullptr; // "Media"
    QTreeWidget *DList = nullptr; // the fields of the chosen description
    BevelButton *BevelButton1 = nullptr;

    std::shared_ptr<Movie> themovie;

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape closes it, as it closes the program's other windows.
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class SharedInstance<MovieStatsWin>;
    MovieStatsWin();

    // Once it is the shared instance: lists the program movie.
    void openShared() { Event_Open(); }

    // The index kept in the hidden column of a list's chosen row; 0 when no row is chosen.
    static int chosenIndex(const QTreeWidget *list);
    // A track of themovie by its index, or nullptr.
    std::shared_ptr<QTTrack> chosenTrack() const;
};
