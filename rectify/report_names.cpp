/*
 * Holds the report's figures as one constant table, each row pairing its texts and unit with a
 * small lambda that reads the value out of a Report. figures() hands out a view of that table, so
 * a caller walks the rows and calls value(report) on each, with no code of its own per figure. The
 * lambdas capture nothing and so convert to plain function pointers, and the two counts are cast
 * to double so that every row fits one signature. The macro expands to its second argument alone:
 * the context written in each row must match kCaptionContext by hand, since no compiler checks it.
 */
#include "rectify/report_names.h"

// Marks a caption for lupdate without Qt: the window translates it in that context.
#define QT_TRANSLATE_NOOP(context, text) text

namespace stereoprobe::rectify::names {

namespace {

using U = FigureUnit;
using R = const Report&;

// clang-format off
constexpr Figure kFigures[] = {
// key                   label                          caption
{"matches",              "matches",                     QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "совпадений"),                         [](R r) { return double(r.matches); },      U::Count},
{"inliers",              "inliers",                     QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "из них согласных"),                   [](R r) { return double(r.inliers); },      U::Count},
{"dy_median",            "median |dy|",                 QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "медиана |dy|"),                       [](R r) { return r.dyMedian; },             U::Pixels},
{"dy_p90",               "90th percentile |dy|",        QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "90-й процентиль |dy|"),               [](R r) { return r.dy90; },                 U::Pixels},
{"dy_max",               "largest |dy|",                QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "наибольший |dy|"),                    [](R r) { return r.dyMax; },                U::Pixels},
{"dy_mean",              "mean |dy|",                   QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "средний |dy|"),                       [](R r) { return r.dyMean; },               U::Pixels},
{"disparity_min",        "least disparity",             QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "наименьшая диспаратность"),           [](R r) { return r.disparityMin; },         U::Pixels},
{"disparity_max",        "largest disparity",           QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "наибольшая диспаратность"),           [](R r) { return r.disparityMax; },         U::Pixels},
{"left_angle_degrees",   "left frame's angle",          QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "угол левого кадра"),                  [](R r) { return r.leftShape.angleDegrees; },  U::Degrees},
{"left_aspect_ratio",    "left frame's aspect ratio",   QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "соотношение сторон левого кадра"),    [](R r) { return r.leftShape.aspectRatio; },   U::Ratio},
{"right_angle_degrees",  "right frame's angle",         QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "угол правого кадра"),                 [](R r) { return r.rightShape.angleDegrees; }, U::Degrees},
{"right_aspect_ratio",   "right frame's aspect ratio",  QT_TRANSLATE_NOOP("stereoprobe::rectify::names", "соотношение сторон правого кадра"),   [](R r) { return r.rightShape.aspectRatio; },  U::Ratio},
};
// clang-format on

}  // namespace

// The span points into an array of static storage, so it stays valid for the whole run, and its
// length follows the array when a row is added. For a report whose dyMedian is 0.25, the third row
// gives "dy_median", 0.25 and Pixels.
std::span<const Figure> figures() { return kFigures; }

}  // namespace stereoprobe::rectify::names
