#pragma once

#include "console/MeterTrack.h"
#include "platform/Controls.h"

#include <QColor>
#include <QImage>

#include <memory>

class Movie;

// An audio level meter of four columns: the left and right levels of one movie's first sound
// track (columns 3 and 4 stay at 0), on a logarithmic scale up to 255, with guide lines at 32,
// 64, 128 and 256. update() draws onto the meter's own surface, which stays on screen until the
// next update; an update whose levels draw the same bars as the last one leaves surface and screen
// as they are. A meter set to paint opaquely (Qt::WA_OpaquePaintEvent) sits on a plain panel: it
// erases its own background in the panel's colour, so its updates repaint nothing under it.
class audiometer : public Canvas
{
public:
    explicit audiometer(QWidget *parent = nullptr);

    // Attaches the meter to the first sound track of m, sets its equaliser to the default bands
    // and switches its level metering on; the equaliser's result (0 on success), or -1 when m
    // has no sound track. Lays out the columns from the present width.
    int initeq(Movie *m);
    int initeq(const QVector<std::shared_ptr<MeterTrack>> &tracks);
    // Reads the attached track's levels, when one is attached, and draws the meter when its bars
    // moved.
    void update();

    // The meter's surface as the last update drew it.
    const QImage &surface() const { return m_surface; }

    std::shared_ptr<MeterTrack> myeqtrack;
    int n = 0;
    int l = 0;
    int r = 0;
    int diff = 0;
    QColor myc;
    std::shared_ptr<MeterTrack> myeqtrack2;
    int l2 = 0;
    int n2 = 0;
    int r2 = 0;
    int colwidth = 0;
    int col2start = 0;
    int col3start = 0;
    int col4start = 0;

    // The top edge of the bar of a level on a meter h pixels high.
    static int levelTop(int level, int h);
    // The y of the guide line of a level on a meter h pixels high.
    static int guideLineY(int level, int h);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // What the surface shows: its size, the columns' width, and each column's bar (its top and
    // its colour).
    struct Bars
    {
        QSize size;
        int colwidth = 0;
        int tops[4] = {};
        QRgb colours[4] = {};

        bool operator==(const Bars &) const = default;
    };

    Bars barsOf(const int (&levels)[4]) const;
    void drawColumn(QPainter &g, int level, int left, const QColor &baseColor);

    QImage m_surface;
    Bars m_drawn; // valid while the surface is not null
};
