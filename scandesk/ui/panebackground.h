// The panes' backgrounds: a vertical gradient (or a plain colour when both
// ends are the same) over the whole pane, without outline.
#pragma once

#include <QColor>

class QWidget;

void PaintPaneBackground(QWidget *pPane, const QColor &top, const QColor &bottom);
