// Shared by every template page that shows server fields. A field shows only
// as what it is meant to be: text when it is a string, or a number where a
// number is meant; anything else (an object, a list, a flag) is left out, so
// no page ever shows "[object Object]" for a title or an author.
(function () {
  'use strict';

  // The field's text, or null when it is not text (nor a number, where one is meant).
  window.qorFieldText = function (value, numberMeant) {
    if (typeof value === 'string') return value;
    if (numberMeant && typeof value === 'number' && isFinite(value)) return String(value);
    return null;
  };
})();
