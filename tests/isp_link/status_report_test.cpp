// The texts of the error box for a failed chip call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isp/d2xx_unit.h"
#include "tests/isp_link/link_test_support.h"

namespace {

struct StatusCase {
  const char* name;
  int status;
  const char* shown;
};

TEST(ReportStatus, ShowsTheNameFollowedByTheStatusText) {
  const StatusCase cases[] = {
      {"FT_SetBitMode ", 1, "FT_SetBitMode  - Invalid handle..."},
      {"FT_Open", 2, "FT_Open - Device not found..."},
      {"FT_Open", 3, "FT_Open - Device not opened..."},
      {"FT_Read", 4, "FT_Read - General IO error..."},
      {"FT_SetBaudRate", 7, "FT_SetBaudRate - Invalid baud rate..."},
      {"FT_Write", 8, "FT_Write Device not opened for erase..."},
      {"FT_Write", 9, "FT_Write Device not opened for write..."},
      {"FT_Write", 10, "FT_Write - Failed to write..."},
      {"FT_Close", 15, "FT_Close - EEPROM not programmed..."},
      {"FT_Open", 17, "FT_Open - Other error ..."},
      {"FT_Open", 18, ""},
      {"FT_Read", 250, ""},
  };
  // A fresh session for each row keeps an earlier row's box out of the recorder.
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.status);
    isp_test::LinkSession session;
    isp::ReportStatus(session.window(), c.name, c.status);
    // Comparing the whole list also demands exactly one box, so statuses 18 and 250 must still
    // open one, with empty text. The name is passed through untrimmed: the trailing space in the
    // first row gives two spaces before the dash.
    EXPECT_EQ(session.window().errorBoxes, std::vector<std::string>{c.shown});
  }
}

// Status 0 must open no box at all, which differs from the empty box of status 18.
TEST(ReportStatus, SuccessShowsNothing) {
  isp_test::LinkSession session;
  isp::ReportStatus(session.window(), "FT_Open", 0);
  EXPECT_TRUE(session.window().errorBoxes.empty());
}

}  // namespace
