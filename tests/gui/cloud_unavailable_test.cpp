// The page "3D" where the platform has no OpenGL (Qt's offscreen one, which these tests run
// on): the window still shows and works, and the page says why it draws nothing.

#include <QTest>
#include <gtest/gtest.h>

#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {
namespace {

TEST(CloudPageWithoutOpenGl, SaysWhyAndLeavesTheOtherPagesWorking) {
  ASSERT_EQ(QString("offscreen"), QGuiApplication::platformName());
  StudyWindow study;
  TDisparityPage& disparity = showDisparityPage(*study.form);
  ASSERT_TRUE(buildMap(disparity));

  TCloudPage& page = showCloudPage(*study.form);

  EXPECT_EQ(page.Sheet, study.form->PageControl1->currentWidget());
  EXPECT_EQ(nullptr, page.CloudView);
  EXPECT_FALSE(page.ResetViewButton->isEnabled());
  EXPECT_EQ(QString("Трёхмерный вид недоступен: на этом экране нет OpenGL"), page.CloudInfo->Caption());
  // The window still draws and the map page still answers.
  EXPECT_FALSE(study.form->grab().isNull());
  showDisparityPage(*study.form);
  EXPECT_TRUE(buildMap(disparity));
}

}  // namespace
}  // namespace stereoprobe::gui
