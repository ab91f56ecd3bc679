// InitBuffer, AllocateBuffer and ReleaseBuffer forward to the engine with
// their arguments unchanged and return its code; InitBuffer wipes the buffer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/scrivant/scrivant_test_support.h"

namespace {

using recording::Value;

// Gives each test a fresh object that already has an engine.
class ScrivantBuffers : public ScrivantTest {
 protected:
  void SetUp() override {
    // The base fixture is set up before the object is made, and TearDown goes the other way round,
    // so the object never outlives what the base provides.
    ScrivantTest::SetUp();
    m_owned = std::make_unique<TestScrivant>();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests need not check
    // for the engine again.
    ASSERT_NE(m_owned->engine(), nullptr);
  }
  void TearDown() override {
    m_owned.reset();
    ScrivantTest::TearDown();
  }

  std::unique_ptr<TestScrivant> m_owned;
  TestScrivant &object() { return *m_owned; }
};

TEST_F(ScrivantBuffers, NoArgumentOperationsReturnTheEngineCode) {
  struct Case {
    const char *operation;
    HRESULT (Scrivant::*method)();
  };
  const Case cases[] = {{"AllocateBuffer", &Scrivant::AllocateBuffer},
                        {"ReleaseBuffer", &Scrivant::ReleaseBuffer}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operation);
    EXPECT_EQ((object().*c.method)(), S_OK);
    // The first call ran with no canned result and gave S_OK; the second shows that a failure code
    // comes back unchanged. Both are recorded, hence two calls.
    recording::SetResult(c.operation, E_UNEXPECTED);
    EXPECT_EQ((object().*c.method)(), E_UNEXPECTED);
    const std::vector<recording::Call> calls = recording::TakeCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const recording::Call &call : calls) {
      EXPECT_EQ(call.operation, c.operation);
      EXPECT_TRUE(call.arguments.empty());
    }
  }
}

TEST_F(ScrivantBuffers, InitBufferForwardsAndWipesTheBuffer) {
  struct Case {
    const char *name;
    std::string buffer;  // what the caller hands over; only `length` bytes are its
    int length;
    char *format;
    HRESULT engineResult;
    Value recordedFormat;
    std::string bufferAfter;
  };
  // A writable array, because the format parameter is a plain char pointer and does not accept a
  // string literal.
  char gray[] = "GRAY";
  // The length alone decides what is wiped: "abcdXY" with length 4 becomes four zero bytes
  // followed by "XY", and length 0 leaves "Z" as it was. The wipe also happens when the engine
  // fails. The expected zeros are built by count because a literal would end at its first zero
  // byte.
  const Case cases[] = {
      {"whole buffer", "abcd", 4, gray, S_OK, std::string("GRAY"), std::string(4, '\0')},
      {"length shorter than the bytes", "abcdXY", 4, gray, S_OK, std::string("GRAY"),
       std::string(4, '\0') + "XY"},
      {"null text, one byte", "pq", 1, nullptr, S_OK, std::monostate{}, std::string(1, '\0') + "q"},
      {"engine fails", "abc", 3, gray, E_INVALIDARG, std::string("GRAY"), std::string(3, '\0')},
      {"empty buffer", "Z", 0, gray, S_OK, std::string("GRAY"), "Z"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Set in the S_OK cases too, or the code of the failing case would carry over into the empty
    // one.
    recording::SetResult("InitBuffer", c.engineResult);
    // InitBuffer overwrites its input, so it works on a copy and c.buffer keeps the original bytes
    // for the comparison below.
    std::string buffer = c.buffer;

    EXPECT_EQ(object().InitBuffer(buffer.data(), c.length, 640, 480, c.format), c.engineResult);

    EXPECT_EQ(buffer, c.bufferAfter);
    const std::vector<recording::Call> calls = recording::TakeCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "InitBuffer");
    // The recorded buffer must hold the original bytes, which proves that the wipe comes after the
    // engine has read them. For "abcdXY" with length 4 that is "abcd", without the caller's other
    // two bytes.
    const std::vector<Value> expected{c.buffer.substr(0, c.length),
                                      static_cast<long long>(c.length), 640LL, 480LL,
                                      c.recordedFormat};
    EXPECT_EQ(calls[0].arguments, expected);
  }
}

TEST_F(ScrivantBuffers, InitBufferRefusesNullBufferAndMissingEngine) {
  EXPECT_EQ(object().InitBuffer(nullptr, 4, 1, 1), E_FAIL);
  EXPECT_TRUE(recording::TakeCalls().empty()) << "the engine was called";

  object().Uninitialize();
  char data[] = "kept";
  EXPECT_EQ(object().InitBuffer(data, 4, 1, 1), E_FAIL);
  // Without an engine nothing was handed over, so the caller's buffer must not be wiped either.
  EXPECT_STREQ(data, "kept");
  EXPECT_EQ(object().AllocateBuffer(), E_FAIL);
  EXPECT_EQ(object().ReleaseBuffer(), E_FAIL);
  EXPECT_TRUE(recording::TakeCalls().empty());
}

}  // namespace
