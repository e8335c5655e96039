#pragma once

// `qor ui-render` demos drawn in homes of their own and held to their goldens.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/PictureGolden.h"
#include "tests/support/TempDir.h"

struct UiRenderGolden {
  const char* golden;     // under tests/fixtures/ui-render/
  const char* arguments;  // after "ui-render", OUT standing for the picture's path
};

template <size_t N>
void expectUiRendersMatchGoldens(const UiRenderGolden (&renders)[N]) {
  for (const UiRenderGolden& render : renders) {
    TempDir dir;
    std::string arguments = render.arguments;
    arguments.replace(arguments.find("OUT"), 3, dir.file(render.golden));
    std::string output;
    const int status =
        runCommand("APP_HOME='" + dir.path() + "' " + qorExecutable() + " ui-render " + arguments, &output, true);
    ASSERT_EQ(status, 0) << render.golden << ": " << output;
    expectPictureMatchesGolden(dir.file(render.golden), std::string("ui-render/") + render.golden);
  }
}
