// GetOpenFileNameW: what the caller asked reaches the chooser (here the
// test's answer), and the answer comes back as Windows would give it.
#include <gtest/gtest.h>

#include "platform/shell/commdlg.h"

namespace {

class OpenFileDialog : public ::testing::Test {
 protected:
  ~OpenFileDialog() override { platform::SetOpenFileHandler(nullptr); }
  BOOL Ask(std::optional<std::u16string> answer, DWORD chars = MAX_PATH) {
    platform::SetOpenFileHandler([this, answer](const platform::OpenFileRecord& record) {
      asked_.push_back(record);
      return answer;
    });
    ofn_.lStructSize = sizeof(ofn_);
    ofn_.hwndOwner = nullptr;
    ofn_.lpstrFilter = u"Pictures\0*.png;*.jpg\0All\0*.*\0";
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = chars;
    ofn_.lpstrTitle = u"Open";
    ofn_.Flags = OFN_HIDEREADONLY;
    return GetOpenFileNameW(&ofn_);
  }

  OPENFILENAMEW ofn_{};
  WCHAR file_[MAX_PATH] = {};
  std::vector<platform::OpenFileRecord> asked_;
};

TEST_F(OpenFileDialog, TheChoiceComesBackInWindowsFormWithItsNameAndType) {
  ASSERT_TRUE(Ask(u"/home/user/my pictures/sea.view.PNG"));
  EXPECT_EQ(std::u16string(file_), u"\\home\\user\\my pictures\\sea.view.PNG");
  EXPECT_EQ(std::u16string(file_ + ofn_.nFileOffset), u"sea.view.PNG");
  EXPECT_EQ(std::u16string(file_ + ofn_.nFileExtension), u"PNG");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, u"Open");
  EXPECT_EQ(asked_[0].flags, OFN_HIDEREADONLY);
  using Filter = std::pair<std::u16string, std::u16string>;
  EXPECT_EQ(asked_[0].filters, (std::vector<Filter>{{u"Pictures", u"*.png;*.jpg"}, {u"All", u"*.*"}}));
}

TEST_F(OpenFileDialog, CancelAndAShortBufferGiveFalse) {
  struct Case {
    const char* label;
    std::optional<std::u16string> answer;
    DWORD chars;
    DWORD error;
  };
  const Case cases[] = {
      {"cancelled", std::nullopt, MAX_PATH, 0},
      {"buffer too small", u"/tmp/a_long_file_name.png", 10, FNERR_BUFFERTOOSMALL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_FALSE(Ask(c.answer, c.chars));
    EXPECT_EQ(CommDlgExtendedError(), c.error);
  }
  OPENFILENAMEW wrong{};
  wrong.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileNameW(&wrong));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// The headless back end has no chooser to show: the dialog is cancelled at
// once, without waiting for anyone.
TEST_F(OpenFileDialog, HeadlessWithoutAnAnswerIsCancelled) {
  platform::SetOpenFileHandler(nullptr);
  WCHAR file[MAX_PATH] = u"start.png";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
}

}  // namespace
