#pragma once

#include <QStringList>

class QWidget;

// Every caption of a window that its place cannot hold: each button, check box, radio button,
// label, tab and group title whose text, measured with its own font, is wider or taller than the
// rectangle the control draws it in. One line a control: window, class, text, place and sizes.
QStringList misfits(QWidget *window);
