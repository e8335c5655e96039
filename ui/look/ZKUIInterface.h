#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

// The kit palette: one shared colour object each, made once per process.
Ref<UIColor> zk_blackColor();            // #333333
Ref<UIColor> zk_lightGrayColor();        // #DDDDDD
Ref<UIColor> zk_whiteColor();            // #FFFFFF
Ref<UIColor> zk_grayColor();             // #A6A6A6
Ref<UIColor> zk_redColor();              // #FA595F
Ref<UIColor> zk_greenColor();            // #71CEB5
Ref<UIColor> zk_darkGreenColor();        // #66B39C
Ref<UIColor> zk_lightBlueColor();        // #ABC6CF
Ref<UIColor> zk_blueColor();             // #77A4B3
Ref<UIColor> zk_yellowColor();           // #FFD800
Ref<UIColor> zk_lightBackgroundColor();  // #F8F9F9
Ref<UIColor> zk_darkBackgroundColor();   // #2C2C2C
Ref<UIColor> zk_lightUnderlineColor();   // #77A4B3
Ref<UIColor> zk_darkUnderlineColor();    // #77A4B3, alpha 0.6

// The interface font descriptors: fixed chains of faces for Latin and Chinese
// text, shared, made once per process.
Ref<UIFontDescriptor> zk_systemFontDescriptor();
Ref<UIFontDescriptor> zk_boldSystemFontDescriptor();
Ref<UIFontDescriptor> zk_italicSystemFontDescriptor();
Ref<UIFontDescriptor> zk_boldItalicSystemFontDescriptor();

// The interface fonts at a size, made on each call from the descriptors.
Ref<UIFont> zk_systemFontOfSize(double size);
Ref<UIFont> zk_boldSystemFontOfSize(double size);
Ref<UIFont> zk_italicSystemFontOfSize(double size);
Ref<UIFont> zk_boldItalicSystemFontOfSize(double size);
