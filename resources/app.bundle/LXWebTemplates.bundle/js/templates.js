// Shared by the store's templates. Pages get their data from the app as one
// JSON argument and answer by navigating to qor:// links. Server text reaches
// the page only as text: every string goes through escapeHTML or
// encodeURIComponent before it is put into markup.
(function () {
  'use strict';

  // Every page that shows server fields reads them through this: a field
  // shows only as what it is meant to be, text when it is a string or a
  // number where a number is meant, and is left out otherwise, so that no
  // title or author ever shows as "[object Object]". The field's text, or null.
  window.qorFieldText = function (value, numberMeant) {
    if (typeof value === 'string') return value;
    if (numberMeant && typeof value === 'number' && isFinite(value)) return String(value);
    return null;
  };

  function escapeHTML(text) {
    return String(text == null ? '' : text)
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  function parse(json) {
    try { return JSON.parse(json); } catch (e) { return null; }
  }

  var fieldText = window.qorFieldText;

  // The app's works link with the works' id and title in place of the
  // placeholders, or the plain profile route before the app set one.
  function worksHref(works) {
    var id = encodeURIComponent(fieldText(works.id, true) || '');
    var title = encodeURIComponent(fieldText(works.title) || '');
    var uri = window.works_uri;
    if (typeof uri !== 'string' || !uri) return 'qor://p/profile?worksID=' + id;
    return uri.replace('works_id', id).replace('works_title', title);
  }

  function worksCard(works) {
    return '<a class="works-card" href="' + escapeHTML(worksHref(works)) + '">' +
      '<div class="works-cover"></div>' +
      '<div class="works-info">' +
      '<div class="works-title">' + escapeHTML(fieldText(works.title)) + '</div>' +
      '<div class="works-author">' + escapeHTML(fieldText(works.author)) + '</div>' +
      '<div class="works-abstract">' + escapeHTML(fieldText(works.abstract)) + '</div>' +
      '</div></a>';
  }

  function sectionsOf(data) {
    if (Array.isArray(data)) return data;
    if (!data || typeof data !== 'object') return [];
    return data.widget_list || data.sections || data.tags || [];
  }

  // renderSections('<json>'): an array of {title, works: [...]}, or an object
  // holding it as "widget_list", "sections" or "tags"; a later call appends
  // the next slice.
  window.renderSections = function (json) {
    var sections = sectionsOf(parse(json));
    var root = document.getElementById('sections');
    var html = '';
    var category = window.category_uri;
    if (typeof category === 'string' && category && !document.getElementById('category-link')) {
      html += '<a id="category-link" class="category-link" href="' + escapeHTML(category) + '">' + escapeHTML(qorText('All categories')) + '</a>';
    }
    sections.forEach(function (section) {
      if (!section || typeof section !== 'object') return;
      html += '<div class="section"><div class="section-title">' + escapeHTML(fieldText(section.title)) + '</div>';
      (Array.isArray(section.works) ? section.works : []).forEach(function (works) {
        if (works && typeof works === 'object') html += worksCard(works);
      });
      html += '</div>';
    });
    if (!sections.length && !root.querySelector('.section')) html += '<div class="empty">' + escapeHTML(qorText('Nothing here yet')) + '</div>';
    root.insertAdjacentHTML('beforeend', html);
    return sections.length;
  };

  // renderAuthorInfo('<json>'): the author's name and introduction.
  window.renderAuthorInfo = function (json) {
    var info = parse(json) || {};
    var root = document.getElementById('author');
    if (!root) return 0;
    var intro = fieldText(info.intro);
    root.innerHTML = '<div class="author-name">' + escapeHTML(fieldText(info.name)) + '</div>' +
      (intro ? '<div class="author-intro">' + escapeHTML(intro) + '</div>' : '');
    return 1;
  };

  // renderListInfo('<json>'): a works list's title and description over the
  // list. window.list_type "topic" shows the description too.
  window.renderListInfo = function (json) {
    var info = parse(json) || {};
    var root = document.getElementById('list-info');
    if (!root) return 0;
    var html = '<div class="list-title">' + escapeHTML(fieldText(info.title)) + '</div>';
    var description = fieldText(info.description);
    if (window.list_type === 'topic' && description)
      html += '<div class="list-description">' + escapeHTML(description) + '</div>';
    root.innerHTML = html;
    return 1;
  };

  // renderList('<json>'[, 'append']): a works array; the list is replaced
  // unless appending. window.list_display "grid" draws covers in a grid.
  window.renderList = function (json, mode) {
    var list = parse(json);
    var root = document.getElementById('list');
    if (!root) return 0;
    if (!Array.isArray(list)) list = [];
    root.className = window.list_display === 'grid' ? 'works-grid' : 'works-list';
    var html = '';
    list.forEach(function (works) {
      if (works && typeof works === 'object') html += worksCard(works);
    });
    if (mode === 'append') root.insertAdjacentHTML('beforeend', html);
    else root.innerHTML = html;
    if (!root.querySelector('.works-card')) root.innerHTML = '<div class="empty">' + escapeHTML(qorText('Nothing found')) + '</div>';
    else { var empty = root.querySelector('.empty'); if (empty) empty.remove(); }
    return list.length;
  };
})();
