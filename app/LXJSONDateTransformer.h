#pragma once

// Installs the app's date conversions into the JSON mapper: ISO-8601 text of the
// kit's form ("yyyy-MM-dd'T'HH:mm:ssZ") to a date and back. Every model of the
// app calls it before its first mapping; later calls do nothing.
void LXInstallJSONDateTransformer();
