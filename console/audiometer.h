#pragma once

#include <QWidget>

class Movie;

// The audio level meter of the program movie's sound.
class audiometer : public QWidget
{
public:
    explicit audiometer(QWidget *parent = nullptr);

    // Attaches the meter to the first sound track of m; 0 on success, -1 when m has none.
    int initeq(Movie *m);
    // Reads the present levels of the attached track and repaints.
    void update();
};
