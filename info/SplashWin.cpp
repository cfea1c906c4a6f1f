#include "info/SplashWin.h"

#include "BuildDate.h"
#include "console/CaptionFont.h"
#include "core/App.h"
#include "core/Menubar2.h"
#include "core/Pictures.h"
#include "platform/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

SplashWin::SplashWin()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    Menubar2::get().attach(this);
    // The name the window manager's lists give it.
    setWindowTitle(QStringLiteral("TAVRO DV"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(400, 345);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    StaticText1 = new StaticText(this);
    StaticText1->setGeometry(12, 243, 134, 20);
    StaticText1->setAlignment(Qt::AlignCenter);
    QPalette dark = StaticText1->palette();
    dark.setColor(QPalette::WindowText, QColor(1, 1, 1));
    StaticText1->setPalette(dark);

    StaticText2 = new StaticText(QStringLiteral("v0.0.0"), this);
    StaticText2->setGeometry(302, 33, 49, 20);
    QFont bold = StaticText2->font();
    bold.setPointSize(12);
    bold.setBold(true);
    StaticText2->setFont(bold);
    QPalette light = StaticText2->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    StaticText2->setPalette(light);

    Canvas1 = new Canvas(this);
    Canvas1->setGeometry(12, 275, 100, 62);
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setBackdrop(Pictures::MacOSX_Universal_60px());
    // Clicks on the labels and the canvas close the window like clicks on the backdrop.
    Canvas1->setAttribute(Qt::WA_TransparentForMouseEvents);
    StaticText1->setAttribute(Qt::WA_TransparentForMouseEvents);
    StaticText2->setAttribute(Qt::WA_TransparentForMouseEvents);
    Event_Open();
    fitCaptions(this);
}

void SplashWin::Event_Open()
{
    // The day the program was built, as the build wrote it in: not the date of a file, which
    // changes when the file is copied or written.
    const QDate built = QDate::fromString(QStringLiteral(TAVRODV_BUILD_DATE), Qt::ISODate);
    StaticText1->setText(QLocale().toString(built, QLocale::ShortFormat));
    StaticText2->setText(QStringLiteral("v%1.%2.%3")
                             .arg(App::MajorVersion)
                             .arg(App::MinorVersion)
                             .arg(App::BugVersion));
}

bool SplashWin::Event_MouseDown(int, int)
{
    if (exists()) {
        get().close();
    }
    return false;
}

void SplashWin::placeOver(const QWidget *over)
{
    const QScreen *screen =
        over && over->isVisible() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area =
        over && over->isVisible() ? over->frameGeometry() : screen->availableGeometry();
    // Borderless: its frame is the window itself.
    QRect frame(QPoint(), size());
    frame.moveCenter(area.center());
    placeFrameAt(this, fitInto(frame, screen->availableGeometry()).topLeft());
}

void SplashWin::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, Pictures::vidisplash());
}

void SplashWin::mousePressEvent(QMouseEvent *event)
{
    Event_MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

// Closes as a dialog does, on Escape and on Return.
void SplashWin::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// While shown, it watches for a window that opens to wait for the operator.
void SplashWin::showEvent(QShowEvent *event)
{
    qApp->installEventFilter(this);
    QWidget::showEvent(event);
}

void SplashWin::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QWidget::hideEvent(event);
}

bool SplashWin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType()) {
        const auto *window = static_cast<QWidget *>(watched);
        // A modal dialog (a message box, a chooser, the first-run setup) waits for the operator:
        // the splash would stand behind it, or hide it. A progress window waits for nobody.
        if (window->isWindow() && window->isModal() && qobject_cast<const QDialog *>(window)) {
            close();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SplashWin::closeEvent(QCloseEvent *event)
{
    // A closed splash is gone: the next request makes a new one.
    stopSharing();
    deleteLater();
    QWidget::closeEvent(event);
}
