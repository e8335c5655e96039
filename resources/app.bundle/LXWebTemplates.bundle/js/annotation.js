// The annotation card. Every text reaches the page through textContent; the
// avatar is shown only from an https or PNG data address; the actions follow
// the card's own addresses, and only on a click.
(function () {
  'use strict';

  var shown = null;
  var pendingPrivacy = false;

  function parse(json) {
    try { return JSON.parse(json); } catch (e) { return null; }
  }

  function text(value) { return value == null ? '' : String(value); }

  function element(tag, className, content) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (content != null) node.textContent = text(content);
    return node;
  }

  function safeAvatar(url) {
    url = text(url);
    if (/^https:\/\/[^\s"'<>\\]+$/i.test(url)) return url;
    if (/^data:image\/png;base64,[A-Za-z0-9+\/=]+$/.test(url)) return url;
    return '';
  }

  function go(uri) {
    if (typeof uri === 'string' && /^qor:\/\/annotation_view_controller\//i.test(uri)) window.location.href = uri;
  }

  function action(label, uri, className) {
    var link = element('span', 'anno-action' + (className ? ' ' + className : ''), label);
    link.setAttribute('role', 'button');
    link.addEventListener('click', function (event) {
      event.preventDefault();
      if (link.classList.contains('pending')) return;
      if (link === privacyLink()) {
        pendingPrivacy = true;
        link.classList.add('pending');
      }
      go(uri);
    });
    return link;
  }

  function privacyLink() { return document.querySelector('.anno-privacy'); }

  function privacyLabel(isPublic) { return isPublic ? qorText('Public') : qorText('Private'); }

  function render() {
    var root = document.getElementById('annotation');
    if (!root) return;
    document.documentElement.classList.toggle('dark', window.theme === 'dark');
    document.body.classList.toggle('dark', window.theme === 'dark');
    while (root.firstChild) root.removeChild(root.firstChild);
    if (!shown) return;
    var user = shown.user && typeof shown.user === 'object' ? shown.user : {};
    var author = element('div', 'anno-author');
    var avatar = element('img', 'anno-avatar');
    var source = safeAvatar(user.avatar);
    if (source) avatar.setAttribute('src', source);
    avatar.addEventListener('click', function () { go(window.avatar_uri); });
    author.appendChild(avatar);
    author.appendChild(element('span', 'anno-name', user.name));
    // The app words the count in the reader's language.
    if (typeof user.anno_num_text === 'string') author.appendChild(element('span', 'anno-count', user.anno_num_text));
    root.appendChild(author);
    root.appendChild(element('div', 'anno-note', shown.content));
    root.appendChild(element('div', 'anno-quote', shown.quote));
    root.appendChild(element('div', 'anno-meta', typeof shown.create_time_text === 'string' ? shown.create_time_text : shown.create_time));
    var actions = element('div', 'anno-actions');
    actions.appendChild(action(qorText('Edit'), window.edit_uri, 'anno-edit'));
    actions.appendChild(action(qorText('Delete'), window.delete_uri, 'anno-delete'));
    actions.appendChild(action(privacyLabel(Number(shown.is_public) === 1), window.privacy_uri, 'anno-privacy'));
    root.appendChild(actions);
  }

  window.renderAnnotation = function (json) {
    var value = parse(json);
    shown = value && typeof value === 'object' ? value : null;
    pendingPrivacy = false;
    render();
  };

  window.privacyDone = function () {
    if (shown && pendingPrivacy) shown.is_public = Number(shown.is_public) === 1 ? 0 : 1;
    pendingPrivacy = false;
    render();
  };

  window.privacyFail = function () {
    pendingPrivacy = false;
    render();
  };
})();
