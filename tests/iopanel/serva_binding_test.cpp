// Binding the library SERVA by name: found beside the program through its
// RUNPATH, and a missing library or routine fails the call that needs it with
// the text that names it (the program's end after its box is the form's test).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "iopanel/serva_library.h"
#include "iopanel/serva_port.h"

using namespace iopanel;

namespace {

class Binding : public testing::Test {};

// The text of the BindingFailure `call` throws; empty when it throws none.
template <typename Call>
std::string FailureOf(Call call) {
  try {
    call();
  } catch (const BindingFailure& failure) {
    return failure.what();
  }
  return {};
}

TEST_F(Binding, FindsTheRealLibraryBesideTheProgram) {
  // No library path is set: only this program's RUNPATH ($ORIGIN) leads there.
  char folder[] = "/tmp/iopanel-binding-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string absent = std::string(folder) + "/absent";
  setenv("SERVA_COM1", absent.c_str(), 1);

  ServaLibrary library(kServaLibraryName);
  ServaPort port(library);
  EXPECT_EQ(port.openCom("COM1:19200,N,8,1"), 0);
  EXPECT_EQ(port.readByte(), -1);  // no port held
  port.clearBuffer();
  port.closeCom();

  unsetenv("SERVA_COM1");
  std::filesystem::remove_all(folder);
}

TEST_F(Binding, MissingLibraryFailsTheFirstCallWithItsName) {
  // Nothing is loaded before the first call.
  ServaLibrary library("libSERVA-absent.so");
  ServaPort port(library);
  EXPECT_EQ(FailureOf([&] { port.openCom("COM1:19200,N,8,1"); }),
            "Library libSERVA-absent.so not found");
}

TEST_F(Binding, MissingRoutineFailsItsFirstCall) {
  ServaLibrary library(SERVA_STUB_WITHOUT_CLEARBUFFER);
  ServaPort port(library);
  // The routines that are there work until the missing one is called.
  EXPECT_EQ(port.openCom("COM1:19200,N,8,1"), 1);
  port.timeouts(300);
  EXPECT_EQ(port.readByte(), 42);
  const std::string missing =
      std::string("Routine CLEARBUFFER not found in library ") + SERVA_STUB_WITHOUT_CLEARBUFFER;
  EXPECT_EQ(FailureOf([&] { port.clearBuffer(); }), missing);
  // Nothing is looked up after it: CLOSECOM, which the stub has, fails with
  // the first failure.
  EXPECT_EQ(FailureOf([&] { port.closeCom(); }), missing);
}

}  // namespace
