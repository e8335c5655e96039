// Shared by every template. Pages get their data from the app as one JSON
// argument and answer by navigating to qor:// links.
(function () {
  'use strict';

  function escapeHTML(text) {
    return String(text == null ? '' : text)
      .replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
      .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
  }

  function worksCard(works) {
    var id = encodeURIComponent(String(works.id == null ? '' : works.id));
    return '<a class="works-card" href="qor://p/profile?worksID=' + id + '">' +
      '<div class="works-cover"></div>' +
      '<div class="works-info">' +
      '<div class="works-title">' + escapeHTML(works.title) + '</div>' +
      '<div class="works-author">' + escapeHTML(works.author) + '</div>' +
      '<div class="works-abstract">' + escapeHTML(works.abstract) + '</div>' +
      '</div></a>';
  }

  // renderSections('<json>'): an array of {title, works: [...]}, or an object
  // holding it as "sections"; a later call appends the next slice.
  window.renderSections = function (json) {
    var data;
    try { data = JSON.parse(json); } catch (e) { data = []; }
    var sections = Array.isArray(data) ? data : (data && data.sections) || [];
    var root = document.getElementById('sections');
    var html = '';
    sections.forEach(function (section) {
      html += '<div class="section"><div class="section-title">' + escapeHTML(section.title) + '</div>';
      (section.works || []).forEach(function (works) { html += worksCard(works); });
      html += '</div>';
    });
    if (!html && !root.innerHTML) html = '<div class="empty">Nothing here yet</div>';
    root.insertAdjacentHTML('beforeend', html);
    return sections.length;
  };
})();
