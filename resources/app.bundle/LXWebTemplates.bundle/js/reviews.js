// The review list and the review page. Server text reaches the page only
// through textContent; links are the app's own URIs with numbers put in.
(function () {
  'use strict';

  function parse(json) {
    try { return JSON.parse(json); } catch (e) { return null; }
  }

  var fieldText = window.qorFieldText;

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text != null) node.textContent = String(text);
    return node;
  }

  function link(className, text, href) {
    var node = element('a', className, text);
    if (typeof href === 'string' && href) node.setAttribute('href', href);
    return node;
  }

  // Only whole numbers go into a link: an id is never markup or a query.
  function idText(value) {
    var text = fieldText(value, true);
    return text !== null && /^[0-9]{1,20}$/.test(text) ? text : '';
  }

  function stars(rating) {
    var n = Math.max(0, Math.min(5, Math.round(Number(rating) || 0)));
    return '\u2605\u2605\u2605\u2605\u2605'.slice(0, n) + '\u2606\u2606\u2606\u2606\u2606'.slice(0, 5 - n);
  }

  function nameOf(person) {
    return person && typeof person === 'object' ? fieldText(person.name) : null;
  }

  function applyTheme() {
    document.body.classList.toggle('dark', window.theme === 'dark');
  }

  function reviewCard(review, href) {
    var card = href ? link('review', null, href) : element('div', 'review');
    card.setAttribute('data-review-id', idText(review.id));
    var head = element('div', 'review-head');
    head.appendChild(element('span', 'review-author', nameOf(review.author)));
    head.appendChild(element('span', 'review-stars', stars(review.rating)));
    card.appendChild(head);
    card.appendChild(element('div', 'review-content', fieldText(review.content)));
    var meta = qorFormat('Useful %@', Number(review.useful_count) || 0);
    if (review.comment_count != null) meta += ' \u00b7 ' + qorFormat('Comments %@', Number(review.comment_count) || 0);
    card.appendChild(element('div', 'review-meta', meta));
    return card;
  }

  function reviewHref(review) {
    var id = idText(review.id);
    var uri = window.review_uri;
    if (!id || typeof uri !== 'string' || !uri) return null;
    return uri.replace('review_id', id);
  }

  function reviewsOf(json) {
    var list = parse(json);
    if (!Array.isArray(list)) return [];
    return list.filter(function (review) { return review && typeof review === 'object'; });
  }

  function listRoot() { return document.getElementById('reviews'); }

  function appendTo(root, reviews) {
    reviews.forEach(function (review) { root.appendChild(reviewCard(review, reviewHref(review))); });
    markEmpty(root);
    return reviews.length;
  }

  // "No reviews yet" only while neither the list nor the own place holds one.
  function markEmpty(root) {
    var empty = root.querySelector('.empty');
    var any = root.querySelector('.review') || document.querySelector('#mine .review');
    if (any && empty) empty.remove();
    if (!any && !empty) root.appendChild(element('div', 'empty', qorText('No reviews yet')));
  }

  // --- review-list

  // renderMyReview('<json array>'): the own review, or the link to write one.
  window.renderMyReview = function (json) {
    applyTheme();
    var root = document.getElementById('mine');
    if (!root) return 0;
    root.textContent = '';
    var reviews = reviewsOf(json);
    if (reviews.length) root.appendChild(reviewCard(reviews[0], reviewHref(reviews[0])));
    else root.appendChild(link('review-add', qorText('Write a review'), window.add_review_uri));
    // Before its first page the list says nothing either way.
    var list = listRoot();
    if (list && list.hasAttribute('data-rendered')) markEmpty(list);
    return reviews.length;
  };

  // renderSections('<json array>'): the first page in place of any list.
  window.renderSections = function (json) {
    applyTheme();
    var root = listRoot() || document.getElementById('review');
    if (!root) return 0;
    if (root.id === 'review') return renderReview(json);
    root.textContent = '';
    root.setAttribute('data-rendered', '');
    return appendTo(root, reviewsOf(json));
  };

  // appendReviews('<json array>'): the next page after the reviews shown.
  window.appendReviews = function (json) {
    var root = listRoot();
    return root ? appendTo(root, reviewsOf(json)) : 0;
  };

  // removeReview(id): that review wherever it shows.
  window.removeReview = function (id) {
    var text = idText(id);
    if (!text) return 0;
    var cards = document.querySelectorAll('[data-review-id="' + text + '"]');
    cards.forEach(function (card) { card.remove(); });
    return cards.length;
  };

  // --- review-view

  var shown = null;

  function actionHref(base, suffix) {
    return typeof base === 'string' && base ? base + (suffix || '') : null;
  }

  function frameOf(node) {
    var r = node.getBoundingClientRect();
    return '{{' + Math.round(r.left + window.scrollX) + ', ' + Math.round(r.top + window.scrollY) + '}, {' +
      Math.round(r.width) + ', ' + Math.round(r.height) + '}}';
  }

  function renderReview(json) {
    var review = parse(json);
    var root = document.getElementById('review');
    if (!root || !review || typeof review !== 'object') return 0;
    shown = review;
    root.textContent = '';
    root.appendChild(link('review-works', window.works_name ? '\u300a' + window.works_name + '\u300b' : '',
                          actionHref(window.profile_uri)));
    var card = reviewCard(review, null);
    var actions = element('div', 'review-actions');
    var useful = link(review.voted ? 'vote on' : 'vote', review.voted ? qorText('Voted useful') : qorText('Useful'), '#');
    useful.addEventListener('click', function (event) {
      event.preventDefault();
      var href = shown.voted ? actionHref(window.unvote_uri) : actionHref(window.vote_uri, '1');
      if (href) window.location.href = href;
    });
    actions.appendChild(useful);
    var share = link('share', qorText('Share'), '#');
    share.addEventListener('click', function (event) {
      event.preventDefault();
      var href = actionHref(window.share_uri, encodeURIComponent(frameOf(share)));
      if (href) window.location.href = href;
    });
    actions.appendChild(share);
    var author = review.author && typeof review.author === 'object' ? idText(review.author.id) : '';
    if (author && author === String(window.myid)) {
      actions.appendChild(link('edit', qorText('Edit'), actionHref(window.edit_uri)));
      actions.appendChild(link('delete', qorText('Delete'), actionHref(window.delete_uri)));
    }
    card.appendChild(actions);
    root.appendChild(card);
    root.appendChild(element('div', 'comments-title', qorText('Comments')));
    return 1;
  }

  // updateReview('<json object>'): the review posted anew.
  window.updateReview = function (json) { return renderReview(json); };

  // voteDone() / voteFail(): the vote the page asked for went through or not.
  window.voteDone = function () {
    if (!shown) return 0;
    shown.voted = !shown.voted;
    shown.useful_count = (Number(shown.useful_count) || 0) + (shown.voted ? 1 : -1);
    return renderReview(JSON.stringify(shown));
  };
  window.voteFail = function () { return shown ? renderReview(JSON.stringify(shown)) : 0; };

  function commentNode(comment) {
    var node = element('div', 'comment');
    node.setAttribute('data-comment-id', idText(comment.id));
    var user = comment.user && typeof comment.user === 'object' ? comment.user : null;
    if (user && idText(user.id) && idText(user.id) === String(window.myid)) {
      var id = idText(comment.id);
      if (id) node.appendChild(link('comment-delete', qorText('Delete'), actionHref(window.delete_comment_uri, id)));
    }
    node.appendChild(element('div', 'comment-author', nameOf(user)));
    node.appendChild(element('div', 'comment-content', fieldText(comment.content)));
    return node;
  }

  // renderComments('<json array>'[, 'append', atTop]): a page of comments after
  // those shown; a new comment of the user's own goes first.
  window.renderComments = function (json, mode, atTop) {
    var root = document.getElementById('comments');
    var list = parse(json);
    if (!root || !Array.isArray(list)) return 0;
    list.forEach(function (comment) {
      if (!comment || typeof comment !== 'object') return;
      var node = commentNode(comment);
      if (atTop && root.firstChild) root.insertBefore(node, root.firstChild);
      else root.appendChild(node);
    });
    return list.length;
  };

  // removeComment(id): that comment gone.
  window.removeComment = function (id) {
    var text = idText(id);
    if (!text) return 0;
    var nodes = document.querySelectorAll('[data-comment-id="' + text + '"]');
    nodes.forEach(function (node) { node.remove(); });
    return nodes.length;
  };
})();
