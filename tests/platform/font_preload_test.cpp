// The face preload runs beside the program's own text calls: what they
// measure while it loads is what they measure once it is done, and the
// preloaded face is the one fonts.conf maps the Windows name onto.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/font_preload.h"
#include "platform/gdi/text_layout.h"

namespace {

using platform::FontSpec;

TEST(FontPreload, TextCallsDuringThePreloadMeasureAsAfterIt) {
  const std::u16string face = u"微軟正黑體";
  const std::u16string text = u"程式更新中，請稍候… 2330";
  const std::vector<FontSpec> fonts = {{face, 14, 400}, {face, 22, 700}, {u"Segoe UI", 12, 400}};

  std::vector<double> during;
  {
    std::jthread preload = platform::PreloadFonts({{face, 14, false, u"0123456789/: "}, {face, 22, true}});
    for (const FontSpec& font : fonts) during.push_back(platform::MeasureTextLayout(font, text, {}).width);
  }
  for (size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_GT(during[i], 0) << i;
    EXPECT_DOUBLE_EQ(platform::MeasureTextLayout(fonts[i], text, {}).width, during[i]) << i;
  }
  platform::FontMetricsPx metrics;
  ASSERT_TRUE(platform::GetFontMetrics(fonts[1], metrics));
  EXPECT_EQ(metrics.resolvedFamily, u"Noto Sans CJK TC");
}

}  // namespace
