#include "info/diserror_win.h"

#include "core/Menubar2.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
diserror_win *g_window = nullptr;
} // namespace

diserror_win &diserror_win::get()
{
    if (!g_window) {
        g_window = new diserror_win();
    }
    return *g_window;
}

bool diserror_win::exists()
{
    return g_window != nullptr;
}

void diserror_win::destroy()
{
    delete g_window;
    g_window = nullptr;
}

diserror_win::diserror_win()
{
    Menubar2::get().attach(this);
    setWindowTitle(QStringLiteral("Error Display"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setMinimumSize(64, 64);
    resize(434, 315);
    ListBox1 = new QTreeWidget(this);
    ListBox1->setColumnCount(2);
    ListBox1->setHeaderLabels({QStringLiteral("DT"), QStringLiteral("Error")});
    ListBox1->setRootIsDecorated(false);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    ListBox1->header()->resizeSection(0, 150);
    ListBox1->header()->setStretchLastSection(true);
    ListBox1->header()->setSectionsMovable(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);
}

diserror_win::~diserror_win()
{
    if (g_window == this) {
        g_window = nullptr;
    }
}

void diserror_win::closeEvent(QCloseEvent *event)
{
    // Closing discards the window and its rows: the next report makes a new one.
    if (g_window == this) {
        g_window = nullptr;
    }
    deleteLater();
    QWidget::closeEvent(event);
}
