#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTcpSocket>

#include <functional>

// The framework's plain controls, as Qt gives them. The program's own controls live in console/.
using StaticText = QLabel;
using CheckBox = QCheckBox;
using PopupMenu = QComboBox;
using BevelButton = QPushButton;
using Placard = QFrame;
using TCPSocket = QTcpSocket;

// A filled rectangle with a border.
class Rectangle : public QFrame
{
public:
    explicit Rectangle(QWidget *parent = nullptr);

    QColor FillColor() const { return m_fill; }

    void setFillColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
};

// A canvas that shows a backdrop picture and reports mouse presses. One given the keyboard focus
// (a canvas that serves as a button) takes Space for a press at its centre and shows the focus.
class Canvas : public QWidget
{
public:
    explicit Canvas(QWidget *parent = nullptr);
    void setBackdrop(const QPixmap &picture);

    const QPixmap &Backdrop() const { return m_backdrop; }

    // Called with the press position in the canvas; returns whether it handled the press.
    std::function<bool(int x, int y)> MouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPixmap m_backdrop;
};
