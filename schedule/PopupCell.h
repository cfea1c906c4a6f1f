#pragma once

#include "schedule/CustomCell.h"

#include <QString>
#include <QStringList>

// The source cell: shows the row's switcher source (positions 9-10 of the automation string)
// and, when pressed, offers the switcher labels of its construction time in a pop-up menu; the
// choice is written into the clicked row as two digits ("-1" for a label no longer known).
class PopupCell : public CustomCell
{
public:
    // index: the source to show; below 0 or beyond the last label shows nothing.
    explicit PopupCell(int index);

    // Shows text when its numeric value is below the last option index; changes nothing else.
    void setvalue(const QString &text);
    // Replaces the options by the current switcher labels alone.
    void refreshoptions();

    bool MouseDown(int x, int y) override;
    void CellPaint(QPainter &g, QSize size, int row, int column, bool selected) override;

    int CompareValue() override { return 0; }

    bool MouseMove(int, int) override { return false; }

    bool MouseUp(int, int) override { return false; }

    bool MouseDrag(int, int) override { return false; }

    void MouseEnter() override { over = true; }

    void MouseExit() override { over = false; }

    bool over = false;
    QStringList options;
    QString SelectedItem;
    int selectedindex = 0;

private:
    void gradient(QPainter &g, QSize size);
};
