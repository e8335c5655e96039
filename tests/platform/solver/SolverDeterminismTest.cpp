// An ambiguous layout must answer the same every time: in one process, in a
// fresh one, and whatever order the variables were allocated in.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/solver/Solver.h"

extern char** environ;

using solver::Constraint;
using solver::Solver;
using solver::Status;
using solver::Strength;
using solver::Variable;

namespace {

// A guide bounded only from inside by two icons, a header wider than it needs
// to be, and a sum split between parts nothing else decides: every one of
// these has many optimal answers.
struct AmbiguousLayout {
  Variable guideLeft{"guide.left"}, guideRight{"guide.right"};
  Variable iconLeft{"icon.left"}, iconWidth{"icon.width"};
  Variable headerLeft{"header.left"}, headerRight{"header.right"}, labelLeft{"label.left"}, labelRight{"label.right"};
  Variable partA{"a"}, partB{"b"}, partC{"c"};

  std::vector<Variable> all() const {
    return {guideLeft, guideRight, iconLeft, iconWidth, headerLeft, headerRight, labelLeft, labelRight, partA, partB, partC};
  }

  std::vector<Constraint> constraints() const {
    return {iconWidth == 24,
            guideLeft <= iconLeft,
            guideRight >= iconLeft + iconWidth,
            (guideLeft + guideRight) / 2 == 160,
            labelRight - labelLeft == 90,
            headerLeft <= labelLeft,
            headerRight >= labelRight,
            (labelLeft + labelRight) / 2 == 160,
            (headerRight - headerLeft <= 300) | Strength::weighted(500),
            partA + partB + partC == 100,
            partA >= 0,
            partB >= 0,
            partC >= 0,
            (partA == partB) | Strength::weighted(1)};
  }
};

// The answer of a fresh solver, as text with every bit of every value.
std::string answer(const AmbiguousLayout& layout) {
  Solver solver;
  for (const Constraint& constraint : layout.constraints()) EXPECT_EQ(Status::Ok, solver.addConstraint(constraint));
  std::ostringstream out;
  char buffer[64];
  for (const Variable& variable : layout.all()) {
    std::snprintf(buffer, sizeof buffer, "%s=%a\n", variable.name().c_str(), solver.valueOf(variable));
    out << buffer;
  }
  return out.str();
}

TEST(SolverDeterminismTest, AnAmbiguousLayoutAnswersTheSameWhenBuiltTwice) {
  AmbiguousLayout first, second;
  EXPECT_EQ(answer(first), answer(second));
  EXPECT_EQ(answer(first), answer(first));
}

TEST(SolverDeterminismTest, AllocationOrderDoesNotChangeTheAnswer) {
  AmbiguousLayout forward;
  std::string expected = answer(forward);

  // The same layout, its variables allocated last to first between blocks of
  // other allocations, so that every address and its order differ.
  std::vector<std::unique_ptr<char[]>> clutter;
  std::vector<Variable> made;
  for (size_t i = 0; i < forward.all().size(); ++i) {
    clutter.push_back(std::make_unique<char[]>(1 + 97 * i));
    made.emplace_back();
  }
  std::vector<Variable> reversed(made.rbegin(), made.rend());
  AmbiguousLayout backward{reversed[0], reversed[1], reversed[2], reversed[3], reversed[4], reversed[5],
                           reversed[6], reversed[7], reversed[8], reversed[9], reversed[10]};
  std::vector<Variable> names = forward.all();
  std::vector<Variable> renamed = backward.all();
  for (size_t i = 0; i < names.size(); ++i) renamed[i].setName(names[i].name());
  EXPECT_EQ(expected, answer(backward));
}

TEST(SolverDeterminismTest, AFreshProcessAnswersTheSame) {
  AmbiguousLayout layout;
  if (const char* path = std::getenv("QOR_SOLVER_ANSWER_FILE")) {
    std::ofstream(path) << answer(layout);
    return;
  }
  char path[] = "/tmp/qor-solver-answer-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);

  std::string variable = std::string("QOR_SOLVER_ANSWER_FILE=") + path;
  std::vector<char*> environment;
  for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
  environment.push_back(variable.data());
  environment.push_back(nullptr);
  std::string filter = "--gtest_filter=SolverDeterminismTest.AFreshProcessAnswersTheSame";
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(0, posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environment.data()));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream in(path);
  std::stringstream fromChild;
  fromChild << in.rdbuf();
  std::remove(path);
  EXPECT_EQ(answer(layout), fromChild.str());
}

}  // namespace
