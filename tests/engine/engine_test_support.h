// Shared set-up of the draw engine tests: the engine library registered in a
// registry file of the test's own, a COM apartment on the test thread, one
// engine made by CoCreateInstance, and the pictures it saves read back.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "contracts/draw_engine.h"
#include "platform/com/objbase.h"
#include "tests/fixtures/temporary_registry.h"

// A saved picture, pixels as 0xAARRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline Picture ReadPng(const std::string &path) {
  Picture picture;
  cairo_surface_t *surface = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < picture.height; ++y) {
      const auto *row = reinterpret_cast<const std::uint32_t *>(data + stride * y);
      picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

inline std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

// Registers the engine library of the build tree for CLSID_DrawEngine.
inline std::string EngineRegistration() {
  return std::string(
             "[HKEY_CLASSES_ROOT\\CLSID\\{5C858487-D7C2-4EA5-906F-7F3E53ABDB08}"
             "\\InprocServer32]\n@=\"") +
         DRAW_ENGINE_LIBRARY + "\"\n";
}

inline IDrawEngine *CreateEngine() {
  IDrawEngine *engine = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_DrawEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IDrawEngine,
                             reinterpret_cast<void **>(&engine)),
            S_OK);
  return engine;
}

class EngineTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kPhoto = 0xFF204060;  // the photo's colour

  void SetUp() override {
    m_registry.Write(TemporaryRegistry::kHeader + EngineRegistration());
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    engine = CreateEngine();
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    if (engine != nullptr) engine->Release();
    CoUninitialize();
  }

  // A photo of one colour (0xAARRGGBB) and a clear layer over it.
  void MakeView(int width, int height, std::uint32_t color = kPhoto) {
    std::vector<char> photo(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < photo.size(); i += 4) {
      for (int c = 0; c < 4; ++c) photo[i + c] = static_cast<char>(color >> (8 * c));
    }
    ASSERT_EQ(
        engine->InitBuffer(photo.data(), static_cast<int>(photo.size()), width, height, nullptr),
        S_OK);
    ASSERT_EQ(engine->AllocateBuffer(), S_OK);
  }

  std::string PathInTest(const std::string &name) const { return m_registry.folder() + "/" + name; }

  Picture Saved(const char *what) {
    const std::string path = PathInTest(std::string(what) + ".png");
    EXPECT_EQ(engine->SaveGraphToImage(Wide(path).c_str(), Wide(what).c_str()), S_OK);
    return ReadPng(path);
  }

  IDrawEngine *engine = nullptr;

 private:
  TemporaryRegistry m_registry;
};
