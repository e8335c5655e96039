#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

struct DeviceProfile;

// Per-device lengths and font sizes in points, one shared object per process,
// chosen by the device class the first time it is asked for.
class LXLayoutConstants : public NSObject {
 public:
  // The object of the running device, made once and never changed afterwards.
  static const Ref<LXLayoutConstants>& sharedConstants();
  // The object the device-key table gives for a suffix list (most specific
  // first); a device matching no key takes the 3.5- and 4-inch phone values.
  static Ref<LXLayoutConstants> constantsForSuffixes(const std::vector<std::string>& suffixes);
  static Ref<LXLayoutConstants> constantsForProfile(const DeviceProfile& profile);

  virtual double buttonLengthSmall() const = 0;
  virtual double buttonLengthLarge() const = 0;
  virtual double coverWidthSmall() const = 0;
  virtual double coverWidthMedium() const = 0;
  virtual double coverHeightSmall() const = 0;
  virtual double pageInset() const = 0;
  virtual double defaultContentInset() const = 0;
  virtual double smallContentInset() const = 0;
  virtual double subInfoTextSize() const = 0;
  virtual double infoTextSize() const = 0;
  virtual double textSize() const = 0;
  virtual double sectionTitleFontSize() const = 0;
  virtual double actionSheetMargin() const = 0;
  virtual double actionSheetButtonMarginLeft() const = 0;
  virtual double actionSheetButtonsMargin() const = 0;
  virtual double manageSubscriptionCellPadding() const = 0;
  virtual double sectionTitleMargin() const = 0;

  // The class name, e.g. "LXLayoutConstantsIPhone6P".
  virtual std::string className() const = 0;
};

// The 3.5- and 4-inch phones.
class LXLayoutConstantsIPhone : public LXLayoutConstants {
 public:
  double buttonLengthSmall() const override { return 30; }
  double buttonLengthLarge() const override { return 37; }
  double coverWidthSmall() const override { return 30; }
  double coverWidthMedium() const override { return 55; }
  double coverHeightSmall() const override { return 45; }
  double pageInset() const override { return 13; }
  double defaultContentInset() const override { return 15; }
  double smallContentInset() const override { return 10; }
  double subInfoTextSize() const override { return 12; }
  double infoTextSize() const override { return 13; }
  double textSize() const override { return 15; }
  double sectionTitleFontSize() const override { return 16; }
  double actionSheetMargin() const override { return 15; }
  double actionSheetButtonMarginLeft() const override { return 35; }
  double actionSheetButtonsMargin() const override { return 10; }
  double manageSubscriptionCellPadding() const override { return 12; }
  double sectionTitleMargin() const override { return 15; }
  std::string className() const override { return "LXLayoutConstantsIPhone"; }
};

// The larger screens.
class LXLayoutConstantsLarge : public LXLayoutConstants {
 public:
  double buttonLengthSmall() const override { return 32; }
  double buttonLengthLarge() const override { return 39; }
  double coverWidthSmall() const override { return 35; }
  double coverWidthMedium() const override { return 62; }
  double coverHeightSmall() const override { return 52.5; }
  double pageInset() const override { return 15; }
  double defaultContentInset() const override { return 17; }
  double smallContentInset() const override { return 12; }
  double subInfoTextSize() const override { return 13; }
  double infoTextSize() const override { return 14; }
  double textSize() const override { return 16; }
  double sectionTitleFontSize() const override { return 17; }
  double actionSheetMargin() const override { return 17; }
  double actionSheetButtonMarginLeft() const override { return 37; }
  double actionSheetButtonsMargin() const override { return 11; }
  double manageSubscriptionCellPadding() const override { return 14; }
  double sectionTitleMargin() const override { return 17; }
  std::string className() const override { return "LXLayoutConstantsLarge"; }
};

// The 4.7-inch phones.
class LXLayoutConstantsIPhone6 : public LXLayoutConstantsLarge {
 public:
  std::string className() const override { return "LXLayoutConstantsIPhone6"; }
};

// The 5.5-inch phones (any phone of scale 3).
class LXLayoutConstantsIPhone6P : public LXLayoutConstantsLarge {
 public:
  std::string className() const override { return "LXLayoutConstantsIPhone6P"; }
};

// The tablets: wider page margins.
class LXLayoutConstantsIPad : public LXLayoutConstantsLarge {
 public:
  double pageInset() const override { return 25; }
  std::string className() const override { return "LXLayoutConstantsIPad"; }
};
