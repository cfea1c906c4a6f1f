#include "info/SplashWin.h"

#include "BuildDate.h"
#include "console/CaptionFont.h"
#include "core/App.h"
#include "core/Menubar2.h"
#include "core/Pictures.h"

#include <QCloseEvent>
#include <QDate>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace {
SplashWin *g_window = nullptr;
} // namespace

SplashWin &SplashWin::get()
{
    if (!g_window) {
        g_window = new SplashWin();
    }
    return *g_window;
}

bool SplashWin::exists()
{
    return g_window != nullptr;
}

void SplashWin::destroy()
{
    delete g_window;
    g_window = nullptr;
}

SplashWin::~SplashWin()
{
    if (g_window == this) {
        g_window = nullptr;
    }
}

SplashWin::SplashWin()
    : QWidget(nullptr, Qt::FramelessWindowHint)
{
    Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("Untitled"));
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
    if (g_window) {
        g_window->close();
    }
    return false;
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

void SplashWin::closeEvent(QCloseEvent *event)
{
    // A closed splash is gone: the next request makes a new one.
    if (g_window == this) {
        g_window = nullptr;
    }
    deleteLater();
    QWidget::closeEvent(event);
}
