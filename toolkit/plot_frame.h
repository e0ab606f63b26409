#pragma once

#include <QFontMetrics>
#include <QPainter>

#include "core/plot_axis.h"

// The frame every plot of the window draws its data in: a light grid and a tick with its number
// at each integer tick of both axes (numbers below the X axis, left of the Y axis), and the
// frame's rectangle. The plots differ only in what they draw inside and around it.
void PaintPlotFrame(QPainter& canvas, const QFontMetrics& metrics, const stereoprobe::PlotAxis& x,
                    const stereoprobe::PlotAxis& y);
