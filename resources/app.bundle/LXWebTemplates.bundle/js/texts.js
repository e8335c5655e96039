// The pages' texts in the app's language. The app hands a page the table of
// its language as window.qor_texts before the page's scripts run; a key with
// no entry (or a page shown without the app) reads as the key, its English.
(function () {
  'use strict';

  function text(key) {
    var table = window.qor_texts;
    var found = table && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : null;
    return typeof found === 'string' ? found : key;
  }

  // The text of `key` with each "%@" filled by the next value in turn, as the
  // app's own formats are; a value is never read as a format.
  function format(key) {
    var values = Array.prototype.slice.call(arguments, 1), next = 0;
    return text(key).replace(/%@/g, function (mark) {
      return next < values.length ? String(values[next++]) : mark;
    });
  }

  // Elements marked data-text read their own text as a key: each text of
  // their own becomes its entry, their elements stay. data-text-placeholder
  // names the key of a field's placeholder.
  function translate(root) {
    Array.prototype.forEach.call(root.querySelectorAll('[data-text]'), function (element) {
      Array.prototype.forEach.call(element.childNodes, function (node) {
        if (node.nodeType !== 3) return;
        var key = node.data.trim();
        if (key) node.data = node.data.replace(key, text(key));
      });
    });
    Array.prototype.forEach.call(root.querySelectorAll('[data-text-placeholder]'), function (element) {
      element.setAttribute('placeholder', text(element.getAttribute('data-text-placeholder')));
    });
  }

  window.qorText = text;
  window.qorFormat = format;
  window.qorTranslate = translate;
  if (document.readyState === 'loading')
    document.addEventListener('DOMContentLoaded', function () { translate(document); });
  else
    translate(document);
})();
