// Shared by the credit pages: the balance and the two histories. Amounts come
// in whole cents and are shown without floating point; server text reaches
// the page only through escapeHTML.
(function () {
  'use strict';

  function escapeHTML(text) {
    return String(text == null ? '' : text)
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  function parse(json) {
    try { return JSON.parse(json); } catch (e) { return null; }
  }

  // "12.34" of 1234 cents; a dash for anything that is not a whole, non-negative count.
  function money(cents) {
    if (typeof cents !== 'number' || cents < 0 || Math.floor(cents) !== cents) return '–';
    var whole = Math.floor(cents / 100), rest = cents % 100;
    return whole + '.' + (rest < 10 ? '0' : '') + rest;
  }

  // An amount of credits as the app's screens write one: "12.34 credits".
  function amount(cents) {
    return qorFormat('%@ credits', money(cents));
  }

  // A history's renderSections: a page of records replaces the list, or with
  // 'append' goes after it; `parts` makes the title and detail of one record.
  function historyRenderer(parts, emptyText) {
    return function (json, mode) {
      var records = parse(json);
      if (!Array.isArray(records)) records = [];
      var root = document.getElementById('list');
      var html = records.map(function (record) {
        var part = parts(record || {});
        return '<div class="record card"><div class="body">' +
          '<div class="title">' + part.title + '</div>' +
          '<div class="detail">' + part.detail + '</div></div>' +
          '<div class="time">' + escapeHTML(String((record || {}).create_time || '').slice(0, 10)) + '</div></div>';
      }).join('');
      if (mode === 'append') root.insertAdjacentHTML('beforeend', html);
      else root.innerHTML = html || '<div class="empty">' + escapeHTML(emptyText) + '</div>';
      return root.querySelectorAll('.record').length;
    };
  }

  window.qorCredits = { escapeHTML: escapeHTML, parse: parse, money: money, amount: amount, historyRenderer: historyRenderer };
})();
