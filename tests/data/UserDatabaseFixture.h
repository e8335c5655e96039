#pragma once

#include <gtest/gtest.h>

#include "app/LXMigration.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/support/TempDir.h"

// A migrated user database in a temporary directory, open in a layer of its own.
class UserDatabaseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    LXMigration::lx_openUserDatabaseAtPath(dir.file("db.sqlite"), database);
    ASSERT_TRUE(database.isOpen());
  }
  void TearDown() override { database.close(); }

  ScopedAppHome home;
  TempDir dir;
  DBDatabase database;
};
