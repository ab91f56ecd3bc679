// Shared set-up of the Scrivant tests: a registry file of their own, a COM
// apartment on the test thread, and the recording engine registered for the
// process.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/com/objbase.h"
#include "scrivant/scrivant.h"
#include "tests/fixtures/python_test_support.h"
#include "tests/fixtures/recording_engine.h"
#include "tests/fixtures/temporary_registry.h"

// Gives tests the engine pointer the object holds.
class TestScrivant : public Scrivant {
 public:
  IDrawEngine *engine() const { return m_pDrawEngine; }
};

inline const char *const kDiagnosticsOn =
    "[HKEY_LOCAL_MACHINE\\SoftWare\\Vandrel\\Tintara6]\n\"DumpMsg\"=dword:00000001\n";

class ScrivantTest : public testing::Test {
 protected:
  explicit ScrivantTest(const std::string &registryText = "") {
    m_registry.Write(TemporaryRegistry::kHeader + registryText);
  }

  void SetUp() override {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_EQ(recording::RegisterForProcess(&m_cookie), S_OK);
    recording::Reset();
  }
  void TearDown() override {
    recording::RevokeForProcess(m_cookie);
    CoUninitialize();
  }

 private:
  TemporaryRegistry m_registry;
  DWORD m_cookie = 0;
};
