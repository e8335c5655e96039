#pragma once

// `qor ui-render` demos drawn in homes of their own and held to their goldens.
#include <cctype>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"

struct UiRenderGolden {
  const char* golden;     // under tests/fixtures/ui-render/
  const char* arguments;  // after "ui-render", OUT standing for the picture's path
};

// Draws one demo in a home of its own and holds it to its golden.
inline void expectUiRenderMatchesGolden(const UiRenderGolden& render) {
  TempDir dir;
  std::string arguments = render.arguments;
  arguments.replace(arguments.find("OUT"), 3, dir.file(render.golden));
  std::string output;
  const int status =
      runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render " + arguments, &output, true);
  ASSERT_EQ(status, 0) << render.golden << ": " << output;
  expectPictureMatchesGolden(dir.file(render.golden), std::string("ui-render/") + render.golden);
}

template <size_t N>
void expectUiRendersMatchGoldens(const UiRenderGolden (&renders)[N]) {
  for (const UiRenderGolden& render : renders) {
    expectUiRenderMatchesGolden(render);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

inline void PrintTo(const UiRenderGolden& render, std::ostream* out) { *out << render.golden; }

// A golden as a test name: "notes-annotations-dark-iphone-4.7.png" → "notes_annotations_dark_phone".
inline std::string uiRenderGoldenName(const ::testing::TestParamInfo<UiRenderGolden>& info) {
  std::string name = info.param.golden;
  name.erase(name.rfind(".png"));
  const std::pair<std::string_view, const char*> devices[] = {{"-iphone-4.7", "_phone"}, {"-ipad", "_tablet"}};
  for (const auto& [device, word] : devices) {
    if (name.ends_with(device)) name.replace(name.size() - device.size(), device.size(), word);
  }
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}
