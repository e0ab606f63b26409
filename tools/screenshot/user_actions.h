#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

#include "app/unit1.h"
#include "toolkit/controls.h"
#include "toolkit/image.h"

// What the screenshot tool does to the window, as a user would: real pointer events at points
// of controls, files chosen in the window's own dialogs.
namespace stereoprobe::screenshot {

void click(QWidget* control, QPoint at);
void clickCentre(QWidget* control);
// Moves the pointer over the point and clicks there: the way the user aims a frame.
void aim(TImage* image, QPoint at);
// Presses the button and chooses the file in the dialog it opens. An error box shown instead is
// passed on to stderr and closed, so nothing waits forever; false then.
bool chooseFile(TButton* button, const QString& path);

// Clicks the tab of one of the window's pages.
void showPage(TForm1& form, QWidget* page);

// Says on stderr why no picture was drawn.
void fail(const char* what);

}  // namespace stereoprobe::screenshot
