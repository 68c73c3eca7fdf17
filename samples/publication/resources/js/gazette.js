/* Page side of the Harbour Gazette templates: the oIP object the reader fills before the page
   runs, the oTmpl renderers, and the bridge calls ("http://appsurl/..."). */
var oIP = {
  base: '',
  netId: '40374',
  params: {},
  settings: {},
  registerSettings: function (text) {
    try { oIP.settings = JSON.parse(text); } catch (e) { oIP.settings = {}; }
  }
};

var oTmpl = {
  /* Asks the reader to do something: the load is cancelled by the reader and never leaves. The
     engine starts only the last of the location changes a script makes in one go, so they leave
     one at a time, each a moment after the one before (the home page asks for every card). None
     leaves while the page is still being read: a location change then ends the reading, and the
     page's scripts after the one that asked would never run. */
  bridge: function (command) {
    oTmpl.go('http://appsurl/' + command);
  },
  finished: function () {
    setTimeout(function () { oTmpl.bridge('finished'); }, 0);
  },
  open: function (url) {
    // The reader routes the page's own loads as it routes its links.
    oTmpl.go(url);
  },
  outbox: [],
  go: function (url) {
    oTmpl.outbox.push(url);
    if (oTmpl.outbox.length === 1) oTmpl.sendFirst();
  },
  sendFirst: function () {
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', oTmpl.sendFirst);
      return;
    }
    document.removeEventListener('DOMContentLoaded', oTmpl.sendFirst);
    window.location = oTmpl.outbox[0];
    setTimeout(function () {
      oTmpl.outbox.shift();
      if (oTmpl.outbox.length) oTmpl.sendFirst();
    }, 20);
  },
  text: function (tag, className, value) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    node.textContent = value == null ? '' : String(value);
    return node;
  },
  image: function (url, className) {
    var img = document.createElement('img');
    img.className = className || '';
    img.alt = '';
    if (url) img.src = url;
    return img;
  },
  /* A list's link names its category once more as "cid": the list page gets it as oIP.params.cid
     and knows which category it shows even when that has no articles of its own. */
  categoryURL: function (cat) {
    return oIP.base + 'articles/' + oIP.netId + '/' + cat.cid + '?tmpl=' +
      encodeURIComponent(cat.articles_tmpl || 'list.html') + '&cid=' + encodeURIComponent(cat.cid);
  },
  articleURL: function (item) {
    return oIP.base + 'article/' + oIP.netId + '/' + item.category_id + '/' + item.item_id;
  },

  renderHome: function (categories) {
    var box = document.getElementById('categories');
    box.textContent = '';
    (categories || []).forEach(function (cat) {
      var card = document.createElement('a');
      card.className = 'card';
      card.href = oTmpl.categoryURL(cat);
      card.appendChild(oTmpl.image(cat.category_image_url, 'thumb'));
      card.appendChild(oTmpl.text('h2', '', cat.category_title));
      // The newest article of the category, when the content holds its list.
      var items = cat[String(cat.cid)];
      if (items && items.length) card.appendChild(oTmpl.text('p', 'latest', items[0].item_title));
      var subs = document.createElement('div');
      subs.className = 'subcats';
      (cat.subcats || []).forEach(function (sub) {
        var chip = oTmpl.text('a', 'chip', sub.category_title);
        chip.href = oTmpl.categoryURL(sub);
        subs.appendChild(chip);
      });
      card.appendChild(subs);
      card.appendChild(oTmpl.keepControl(cat));
      box.appendChild(card);
    });
    oTmpl.finished();
    oTmpl.askKeptLabels();
  },

  /* "Keep offline" on a category card: the reader keeps the category (its subcategories,
     articles, their pictures and documents) and answers oTmpl.keptProgress with
     {progress, status, data: {cid: info}} as it goes, oTmpl.keptFailed with a refusal. */
  keepControl: function (cat) {
    var keep = oTmpl.text('span', 'keep', 'Keep offline');
    keep.id = 'keep-' + cat.cid;
    keep.setAttribute('role', 'button');
    keep.addEventListener('click', function (event) {
      event.preventDefault();
      event.stopPropagation();
      keep.textContent = 'Keeping…';
      oTmpl.bridge('document/download?catId=' + encodeURIComponent(cat.cid) +
        '&callback=keptProgress&failureCallback=keptFailed');
    });
    return keep;
  },
  /* What the reader keeps already, for all cards in one ask (the same answer, with an entry for
     each kept category). It leaves after "finished": the asks of a page leave one at a time, and
     while the page is not yet shown its timers run about once a second, so an ask per card would
     hold the page back for as many seconds as it has cards. */
  askKeptLabels: function () {
    setTimeout(function () { oTmpl.bridge('document/info?callback=keptProgress'); }, 0);
  },
  keptProgress: function (text) {
    var answer = {};
    try { answer = JSON.parse(text); } catch (e) { return; }
    Object.keys(answer.data || {}).forEach(function (cid) {
      var keep = document.getElementById('keep-' + cid);
      if (!keep) return;
      var info = answer.data[cid] || {};
      // A kept category the server has changed since still reads offline, as it was kept.
      var names = {succeeded: 'Kept offline', refreshRequired: 'Kept offline', partial: 'Kept in part', failed: 'Not kept'};
      if (answer.progress === 100 && names[info.downloadStatus]) keep.textContent = names[info.downloadStatus];
      else if (answer.progress < 100) keep.textContent = 'Keeping… ' + answer.progress + ' %';
    });
  },
  keptFailed: function (text) {
    var answer = {};
    try { answer = JSON.parse(text); } catch (e) { return; }
    var keeps = document.querySelectorAll('.keep');
    for (var i = 0; i < keeps.length; i++)
      if (keeps[i].textContent.indexOf('Keeping') === 0)
        keeps[i].textContent = 'Not kept (' + ((answer.data || {}).failureReason || 'error') + ')';
  },

  /* One article of a list: its picture, title and date, a link to the article. */
  articleRow: function (item) {
    var row = document.createElement('a');
    row.className = 'row';
    row.href = oTmpl.articleURL(item);
    row.appendChild(oTmpl.image(item.image_url, 'thumb'));
    var words = document.createElement('div');
    words.appendChild(oTmpl.text('h3', '', item.item_title));
    words.appendChild(oTmpl.text('span', 'when', item.item_addDateTime));
    row.appendChild(words);
    return row;
  },
  renderList: function (items) {
    oTmpl.fillList(items, false);
    oTmpl.finished();
  },
  /* A section whose articles all sit in its sub-sections (Culture) has no list of its own: its page
     asks the reader for the articles of its sub-sections and shows those. */
  renderSubsectionList: function (items) {
    oTmpl.fillList(items, true);
  },
  fillList: function (items, fromSubsections) {
    var box = document.getElementById('articles');
    box.textContent = '';
    (items || []).forEach(function (item) {
      var row = oTmpl.articleRow(item);
      row.appendChild(oTmpl.star(item));
      box.appendChild(row);
    });
    var own = String((oIP.params && oIP.params.cid) || '');
    if (!items || !items.length) {
      box.appendChild(oTmpl.text('p', 'empty', 'No articles yet.'));
      if (own && !fromSubsections)
        oTmpl.bridge('getjson/articles/' + encodeURIComponent(own) + '?includeSubCats=true&callback=renderSubsectionList');
    }
    /* The server counts a category's articles on its first item; the reader brings the rest on
       request ("fetch" answers the whole list to _callback), up to the app setting "maxArticles". */
    var first = (items && items[0]) || {};
    if (own) oTmpl.listCategory = own;
    else if (first.category_id) oTmpl.listCategory = String(first.category_id);
    oTmpl.nameList(oTmpl.listCategory);
    oTmpl.readStars();
    if (fromSubsections) return;
    var total = Number(first.total_records);
    if (total > items.length && items.length < oTmpl.maxArticles) {
      var more = oTmpl.text('a', 'more', 'More articles');
      more.href = 'http://appsurl/fetch';
      box.appendChild(more);
    } else if (total > items.length) {
      box.appendChild(oTmpl.text('p', 'empty', 'The latest ' + items.length + ' of ' + total + ' articles are shown.'));
    }
  },

  /* The most articles a list holds (the app setting "maxArticles"). */
  maxArticles: 100,
  /* The categories' names, for the list's heading and the window's title. */
  categoryNames: {"101": "News", "201": "World", "202": "Local", "102": "Science", "203": "Space", "204": "Nature",
                  "103": "Culture", "205": "Books", "206": "Music", "207": "Film", "208": "Archive", "104": "Sport"},
  nameList: function (cid) {
    var name = oTmpl.categoryNames[String(cid || '')];
    var heading = document.getElementById('list-title');
    if (!name || !heading) return;
    heading.textContent = name;
    document.title = name;
  },

  /* The first two articles of each list, for the related links of an article page. */
  listHeads: {"101":["5002","5001"],"102":["5011"],"104":["5034","5033"],"201":["5006","5005"],"202":["5010","5009"],"203":["5015","5014"],"204":["5019","5018"],"205":["5022","5021"],"206":["5025","5024"],"207":["5027","5026"],"208":["5055","5054"]},
  /* Two related articles: one of the same list (the reader jumps to it) and one of another list
     (the reader opens it in a new article screen). */
  related: function (item) {
    var box = document.getElementById('related');
    if (!box) return;
    box.textContent = '';
    var cat = String(item.category_id || '');
    var heads = oTmpl.listHeads[cat] || [];
    var same = heads[0] === String(item.item_id) ? heads[1] : heads[0];
    var otherCat = cat === '201' ? '101' : '201';
    var links = [];
    if (same) links.push(['related-same', 'More from this section', {category_id: cat, item_id: same}]);
    links.push(['related-other', 'Elsewhere in the Gazette', {category_id: otherCat, item_id: oTmpl.listHeads[otherCat][0]}]);
    links.forEach(function (entry) {
      var link = oTmpl.text('a', entry[0], entry[1]);
      link.id = entry[0];
      link.href = oTmpl.articleURL(entry[2]);
      box.appendChild(link);
    });
  },

  /* The publication's document: the reader keeps it in its document folder, answering
     oTmpl.docProgress with {progress, status, data} as it downloads, oTmpl.docFailed with the
     reason of a refusal, and oTmpl.docList with the documents it keeps. */
  documentURL: function () { return oIP.base + 'documents/' + oIP.netId + '/annual-report.pdf'; },
  documents: function () {
    var link = document.getElementById('doc-link');
    if (link) link.href = 'http://appsurl/document/download?url=' + encodeURIComponent(oTmpl.documentURL()) +
      '&name=annual-report.pdf&callback=docProgress&failureCallback=docFailed';
    var list = document.getElementById('doc-list');
    if (list) list.href = 'http://appsurl/listFileInfo?callback=docList';
  },
  /* The report opens in the PDF reader through the pdf command, for this article (its notes and
     comments are kept on it); the map and the tide notes are downloaded and shown in the previewer. */
  reportDocuments: function (item) {
    var url = function (name) { return oIP.base + 'documents/' + oIP.netId + '/' + name; };
    var preview = function (name) {
      return 'http://appsurl/document/download?url=' + encodeURIComponent(url(name)) + '&name=' + encodeURIComponent(name) +
        '&viewer=document&callback=docProgress&failureCallback=docFailed';
    };
    var links = {
      'report-link': 'http://appsurl/pdf?pdfLink=' + encodeURIComponent(url('harbour-report.pdf')) +
        '&name=' + encodeURIComponent('Harbour report') + '&viewer=pdfviewer' +
        '&url=' + encodeURIComponent(url('harbour-report.pdf')) +
        '&shareParams=' + encodeURIComponent(JSON.stringify({
          shareMesg: 'Harbour report', shareSubj: 'Harbour report from the Harbour Gazette',
          shareLink: url('harbour-report.pdf'),
          emShareMesg: 'The harbour\'s report of the year, four pages: '
        })) +
        (item && item.item_id ? '&artId=' + encodeURIComponent(item.item_id) + '&catId=' + encodeURIComponent(item.category_id || '') : ''),
      'map-link': preview('harbour-map.jpg'),
      'notes-link': preview('tide-notes.txt')
    };
    Object.keys(links).forEach(function (id) {
      var link = document.getElementById(id);
      if (link) link.href = links[id];
    });
  },
  /* The harbour's photos open in the reader's gallery: "list" holds picture and size pairs
     joined by "##", "captions" the captions joined by "," (each escaped first). The map opens as
     a photo document. */
  photoCaptions: ['Dawn over the outer harbour', 'The ferry leaving at seven', 'Nets drying on the east quay',
    'Fog on the breakwater', 'Sailing school in the bay', 'Sunset behind the lighthouse',
    'Market day on the harbour front', 'Storm clouds, seen from the pier', 'Children crabbing at low tide',
    'The old customs house', 'Night lights along the marina', 'Boats hauled out for winter'],
  galleryURL: function (numbers, title, extra) {
    var pictures = [], captions = [];
    numbers.forEach(function (n) {
      pictures.push(oIP.base + 'apps/' + oIP.netId + '/images/gallery/photo-' + (n < 10 ? '0' : '') + n + '.png', '1600*1200');
      captions.push(encodeURIComponent(oTmpl.photoCaptions[n - 1]));
    });
    var url = 'http://appsurl/imageviewer?list=' + encodeURIComponent(pictures.join('##')) +
      '&captions=' + encodeURIComponent(captions.join(',')) + '&title=' + encodeURIComponent(title) + '&index=0';
    Object.keys(extra || {}).forEach(function (key) { url += '&' + key + '=' + encodeURIComponent(extra[key]); });
    return url;
  },
  /* What the harbour gallery shares: messages and tracked links per network (the Facebook link
     asks for a short one), Pinterest, the caption template the server keeps, and the context
     whose "related" list names Film articles (of Culture) shown on the "more galleries" page after the
     last photo; its "share" object gives the texts and the link the gallery's share uses. */
  galleryShare: function () {
    var site = 'https://harbour-gazette.example/photos';
    return {
      enableShare: 'true', enablePinterest: 'true', defaultShowCaption: 'true',
      captionHtmlUrl: oIP.base + 'photoCaption/' + oIP.netId,
      shareMesg: 'Photos of the harbour from the Harbour Gazette',
      twShareMesg: 'The harbour in twelve photos', fbShareMesg: 'Our photographers spent a year on the harbour',
      emShareMesg: 'Twelve photos of the harbour, from dawn to the night lights.',
      shareLink: site, fbShareLink: site + '?shortenURL=true',
      contextJson: JSON.stringify({
        related: [{item_id: '5026', category_id: '103'}, {item_id: '5027'}, {item_id: '5080'}],
        share: {
          fbShareMsg: encodeURIComponent('Our photographers spent a year on the harbour'),
          twShareMsg: encodeURIComponent('The harbour in twelve photos'),
          emailBody: encodeURIComponent('Twelve photos of the harbour, from dawn to the night lights.'),
          emailSubject: encodeURIComponent('Harbour photos'),
          shareLinks: encodeURIComponent(site)
        }
      })
    };
  },
  photoLinks: function () {
    var all = [];
    for (var n = 1; n <= oTmpl.photoCaptions.length; n++) all.push(n);
    var links = {
      'photos-link': oTmpl.galleryURL(all, 'Harbour photos', oTmpl.galleryShare()),
      /* The lighthouse opens without the top bar: the gallery's own close button serves. */
      'one-photo-link': oTmpl.galleryURL([6], 'The lighthouse', {displayTopToolbar: 'false'}),
      'market-photos-link': oTmpl.galleryURL([7, 9, 10], 'Market day', {
        enableShare: 'true', shareMesg: 'Market day on the harbour front',
        shareLink: 'https://harbour-gazette.example/market?shortenURL=true'
      }),
      'map-photo-link': 'http://appsurl/document/download?url=' +
        encodeURIComponent(oIP.base + 'documents/' + oIP.netId + '/harbour-map.jpg') +
        '&name=harbour-map.jpg&viewer=photo&callback=docProgress&failureCallback=docFailed'
    };
    Object.keys(links).forEach(function (id) {
      var link = document.getElementById(id);
      if (link) link.href = links[id];
    });
  },
  docStatus: function (text) {
    var node = document.getElementById('doc-status');
    if (node) node.textContent = text;
  },
  docProgress: function (text) {
    var answer = {};
    try { answer = JSON.parse(text); } catch (e) {}
    if (answer.status === 1 && answer.progress === 100) oTmpl.docStatus('Kept on this device (100 %)');
    else oTmpl.docStatus('Downloading ' + (answer.progress || 0) + ' %');
  },
  docFailed: function (text) {
    var answer = {};
    try { answer = JSON.parse(text); } catch (e) {}
    oTmpl.docStatus('Not kept: ' + ((answer.data && answer.data.failureReason) || 'failed'));
  },
  docList: function (text) {
    var answer = {};
    try { answer = JSON.parse(text); } catch (e) {}
    var names = (answer.data || []).map(function (file) {
      return String(file.fileUrl || '').split('/').pop() + ' (' + (file.downloadStatus || '') + ')';
    });
    oTmpl.docStatus(names.length ? 'Kept: ' + names.join(', ') : 'No documents kept');
  },

  renderArticle: function (items) {
    var item = (items && items[0]) || {};
    if (item.item_title) document.title = item.item_title;
    oTmpl.books(item);
    oTmpl.reviews(item);
    oTmpl.related(item);
    oTmpl.documents();
    oTmpl.notebook();
    oTmpl.noticeBoard();
    oTmpl.echoCall();
    oTmpl.reportDocuments(item);
    oTmpl.photoLinks();
    oTmpl.shareButton(item);
    document.getElementById('title').textContent = item.item_title || '';
    document.getElementById('when').textContent = item.item_addDateTime || '';
    var hero = document.getElementById('hero');
    if (item.image_url) hero.src = item.image_url; else hero.style.display = 'none';
    /* The body is the publisher's own HTML. */
    document.getElementById('body').innerHTML = item.item_description || '';
    oTmpl.finished();
  },

  /* The share button: the reader's share sheet with the article's title, its link (shortened by
     the platform's short-link service), its picture and a mail text that carries the link. Print
     opens the article's printable page, which the reader prints once it has loaded; the
     PDF target makes a PDF of the same page, named after the title, which the
     reader may print and mail with the subject and body given here. */
  shareButton: function (item) {
    var share = document.querySelector('a.share');
    if (!share || !item.item_id) return;
    var title = item.item_title || '';
    /* The article's printable page on the platform's server. */
    var printPage = oIP.base + 'print/' + oIP.netId + '/' + encodeURIComponent(item.category_id || '') + '/' +
      encodeURIComponent(item.item_id);
    var query = {
      articleId: item.item_id,
      shareSubj: title,
      shareMesg: title,
      emShareMesg: title + '<br>Read it in the Harbour Gazette:<br>',
      shareLink: item.link ? item.link + (item.link.indexOf('?') < 0 ? '?' : '&') + 'zlShortenUrl=true' : '',
      shareImage: item.image_url || '',
      printLink: printPage + '?print=true',
      enablePdf: 'true',
      pdfLink: printPage,
      pdfFileName: title,
      print: 'true',
      emailSubj: title,
      emailBody: '<p>The article from the Harbour Gazette, attached as a PDF.</p>'
    };
    var parts = [];
    for (var key in query) if (query[key]) parts.push(key + '=' + encodeURIComponent(query[key]));
    share.href = 'http://appsurl/nativesharepopup?' + parts.join('&');
  },

  /* A star on an article row: adds the article to the favourites ("addFav"); the reader answers
     favAdded with {"item": id, "result": true|false}. */
  star: function (item) {
    var star = oTmpl.text('a', 'star', '\u2606');
    star.id = 'star-' + item.item_id;
    star.href = 'http://appsurl/addFav?item_id=' + encodeURIComponent(item.item_id) + '&callback=favAdded';
    star.addEventListener('click', function (event) { event.stopPropagation(); });
    return star;
  },
  favAdded: function (answer) {
    var star = answer && document.getElementById('star-' + answer.item);
    if (!star) return;
    star.textContent = answer.result ? '\u2605' : '\u2606';
    star.className = answer.result ? 'star on' : 'star failed';
  },
  /* The stars of the articles kept before: the list's page asks the reader for the favourites
     ("fav/getItems") and fills the star of each row found in them. The reader answers the list,
     or {"result": false} when nothing is kept. */
  readStars: function () {
    if (document.querySelector('#articles .star')) oTmpl.bridge('fav/getItems?callback=favList');
  },
  favList: function (list) {
    if (!Array.isArray(list)) return;
    list.forEach(function (item) {
      var star = item && document.getElementById('star-' + item.item_id);
      if (!star) return;
      star.textContent = '\u2605';
      star.className = 'star on';
    });
  },

  /* One page of favourites: a page of three shows a lead and two beside it, a page of four a
     grid of two by two. */
  renderFavourites: function (items) {
    var box = document.getElementById('favourites');
    box.textContent = '';
    if (items && !Array.isArray(items)) items = items.Portrait || items.Landscape || [];
    items = items || [];
    box.className = 'favourites layout-' + (items.length <= 3 ? 'three' : 'four');
    items.forEach(function (item, index) {
      var tile = document.createElement('a');
      tile.className = 'tile' + (items.length <= 3 && index === 0 ? ' lead' : '');
      tile.href = oTmpl.articleURL(item);
      tile.appendChild(oTmpl.image(item.image_url, 'thumb'));
      tile.appendChild(oTmpl.text('h3', '', item.item_title));
      box.appendChild(tile);
    });
    if (!items.length) box.appendChild(oTmpl.text('p', 'empty', 'No favourites yet.'));
    oTmpl.finished();
  },

  /* A failure the reader hands a page in place of its data ({status: "false", reason, title,
     message}) is told in its words, never shown as an empty list. True when it was. */
  toldFailure: function (box, answer) {
    if (!answer || Array.isArray(answer) || answer.status !== 'false') return false;
    box.appendChild(oTmpl.text('p', 'empty failed', (answer.title ? answer.title + ': ' : '') + (answer.message || answer.reason)));
    return true;
  },

  /* The results of a search: each a row linking its article; the term the reader keeps in
     oIP.params.searchterm heads the page. */
  renderSearch: function (items) {
    var term = (oIP.params && oIP.params.searchterm) || '';
    document.getElementById('search-term').textContent = term ? 'Results for “' + term + '”' : 'Search';
    var box = document.getElementById('results');
    box.textContent = '';
    if (oTmpl.toldFailure(box, items)) return oTmpl.finished();
    if (items && !Array.isArray(items)) items = items.Portrait || items.Landscape || [];
    items = items || [];
    items.forEach(function (item) {
      var row = document.createElement('a');
      row.className = 'result';
      row.href = oTmpl.articleURL(item);
      row.appendChild(oTmpl.text('h3', '', item.item_title));
      box.appendChild(row);
    });
    if (!items.length) box.appendChild(oTmpl.text('p', 'empty', 'Nothing found.'));
    oTmpl.finished();
  },

  listCategory: '',
  /* The reader's notebook of the article page: a note the reader keeps (read back when the page
     opens) and a photo. */
  notebook: function () {
    var keep = document.getElementById('note-keep');
    if (!keep) return;
    keep.onclick = function (e) {
      e.preventDefault();
      var text = document.getElementById('note-text').value;
      oTmpl.bridge('addhash?key=readerNote&value=' + encodeURIComponent(text) + '&callback=noteKept');
    };
    setTimeout(function () { oTmpl.bridge('gethash/readerNote'); }, 0);
  },
  noteKept: function (stored) {
    document.getElementById('note-status').textContent = stored ? 'Kept.' : 'Not kept.';
  },
  /* The harbour's notice board, a service of the harbour's own that the platform maps under
     "board/<area>": "Show notice" reads it (the reader keeps the answer for a minute), "Post
     notice" replaces it with the text of the field (oTmpl.boardData). Answers: a read gets
     {"/board/harbour": {"success", "data": {"message", "updated"}}}, a post the service's answer. */
  noticeBoard: function () {
    var show = document.getElementById('board-show');
    if (!show) return;
    show.onclick = function (e) {
      e.preventDefault();
      oTmpl.boardStatus('Loading…');
      oTmpl.bridge('v1.0/40374/board/harbour?callback=boardShown');
    };
    document.getElementById('board-post').onclick = function (e) {
      e.preventDefault();
      oTmpl.boardStatus('Posting…');
      oTmpl.bridge('v1.0/40374/board/harbour?httpMethod=PUT&postDataAPI=boardData&callback=boardPosted');
    };
  },
  boardStatus: function (text) {
    document.getElementById('board-status').textContent = text;
  },
  boardData: function () {
    return JSON.stringify({ data: { message: document.getElementById('board-text').value } });
  },
  boardShown: function (results) {
    var answer = (results || {})['/board/harbour'];
    if (!answer || !answer.data) { oTmpl.boardStatus('The notice board cannot be reached.'); return; }
    document.getElementById('board-notice').textContent = answer.data.message || '(no notice)';
    oTmpl.boardStatus('As of ' + (answer.data.updated || ''));
  },
  boardPosted: function (answer) {
    if (answer && String(answer.success) !== '0' && answer.data) {
      document.getElementById('board-notice').textContent = answer.data.message || '(no notice)';
      oTmpl.boardStatus('Posted.');
    } else {
      oTmpl.boardStatus('Not posted: ' + ((answer && answer.error) || 'no answer'));
    }
  },
  /* "Ask the harbour office": the reader posts the question, with its own analytics fields, to
     the server's echo through the remote ad-hoc command (oTmpl.echoData) and hands back
     {"status": true, "response": the echo} or {"status": false, "reason": …}. */
  echoCall: function () {
    var box = document.getElementById('echo');
    if (!box) return;
    document.getElementById('echo-send').onclick = function (e) {
      e.preventDefault();
      document.getElementById('echo-status').textContent = 'Sending…';
      oTmpl.bridge('remoteAdhocURL?urlScheme=POST&dataProvider=echoData&callback=echoAnswered&url=' +
                   encodeURIComponent(box.getAttribute('data-url')));
    };
  },
  echoData: function () {
    return JSON.stringify({ question: document.getElementById('echo-text').value });
  },
  echoAnswered: function (answer) {
    var status = document.getElementById('echo-status');
    if (answer && answer.status && answer.response && answer.response.body) {
      var body = answer.response.body;
      status.textContent = 'The office heard: "' + (body.question || '') + '" (device ' +
        ((body.analytics || {}).ZelvoEventDeviceType || '?') + ')';
    } else {
      status.textContent = 'Not sent: ' + ((answer && answer.reason) || 'no answer');
    }
  },
  photoTaken: function (result) {
    var status = document.getElementById('photo-status');
    if (result && result.imagePath) status.textContent = 'Photo kept.';
    else status.textContent = 'No photo: ' + ((result && result.reason) || 'nothing chosen');
  },
  /* Readers' reviews of the article: "Show reviews" has the reader fetch them (refresh=true), or
     read the copy it keeps when the server cannot be reached; "Send review" sends a new one with
     the page's data (oTmpl.reviewData). Answers: {"success": true|false, "data": [reviews]}. */
  reviewItem: {},
  reviewQuery: function () {
    return 'itemType=article&itemId=' + encodeURIComponent(oTmpl.reviewItem.item_id || '');
  },
  reviews: function (item) {
    oTmpl.reviewItem = item;
    var send = document.getElementById('review-send');
    if (!send) return;
    send.onclick = function (e) {
      e.preventDefault();
      oTmpl.reviewStatus('Sending…');
      oTmpl.bridge('feedback/addReview?callback=reviewSent&dataProvider=reviewData&' + oTmpl.reviewQuery());
    };
    /* Asked for when the reader wants them: a command sent while the page still reports itself
       loaded could take that report's place. */
    document.getElementById('review-show').onclick = function (e) {
      e.preventDefault();
      oTmpl.reviewStatus('Loading…');
      oTmpl.bridge('feedback/getReviews?callback=reviewsFetched&refresh=true&' + oTmpl.reviewQuery());
    };
  },
  reviewStatus: function (text) {
    var node = document.getElementById('review-status');
    if (node) node.textContent = text;
  },
  reviewData: function () {
    var rating = document.getElementById('review-rating').value;
    return JSON.stringify({
      description: document.getElementById('review-text').value,
      rating: rating ? Number(rating) : null,
      title: oTmpl.reviewItem.item_title || '',
      parent_id: String(oTmpl.reviewItem.category_id || '')
    });
  },
  reviewsFetched: function (answer) {
    if (answer && answer.success) { oTmpl.reviewStatus(''); oTmpl.reviewsShown(answer); return; }
    /* No server: the reviews the reader keeps. */
    oTmpl.reviewStatus('Shown from the copy on this device.');
    oTmpl.bridge('feedback/getReviews?callback=reviewsShown&' + oTmpl.reviewQuery());
  },
  reviewsShown: function (answer) {
    var list = document.getElementById('review-list');
    if (!list) return;
    list.textContent = '';
    var reviews = (answer && answer.data) || [];
    reviews.forEach(function (review) {
      var row = document.createElement('li');
      var stars = review.rating == null ? '' : new Array(Number(review.rating) + 1).join('\u2605') + ' ';
      row.appendChild(oTmpl.text('span', 'review-text', stars + (review.description || '')));
      var replies = Array.isArray(review.replies) ? review.replies.length : 0;
      row.appendChild(oTmpl.text('span', 'when', ' ' + (review.added_datetime || '') +
        (replies ? ' · ' + replies + (replies === 1 ? ' reply' : ' replies') : '')));
      list.appendChild(row);
    });
    if (!reviews.length) list.appendChild(oTmpl.text('li', 'empty', 'No reviews yet.'));
  },
  reviewSent: function (answer) {
    if (answer && Number(answer.success)) {
      oTmpl.reviewStatus('Thank you for your review.');
      document.getElementById('review-text').value = '';
      oTmpl.bridge('feedback/getReviews?callback=reviewsShown&' + oTmpl.reviewQuery());
    } else {
      oTmpl.reviewStatus('Not sent: ' + ((answer && answer.reason) || 'the reader is offline or the server refused it'));
    }
  },
  /* Books: "Add to my reading list" puts the article into the reader's book "Reading list" (the
     server keeps it; offline the reader refuses), "My books" lists the books with links that open
     each in the book screen. Names travel escaped, as the book store keeps them. */
  readingList: 'Reading%20list',
  books: function (item) {
    var add = document.getElementById('book-add');
    if (!add) return;
    add.onclick = function (e) {
      e.preventDefault();
      oTmpl.bookStatus('Adding…');
      oTmpl.bridge('books/add?callback=bookAdded&name=' + oTmpl.readingList + '&items=' +
        encodeURIComponent(item.item_id || ''));
    };
    document.getElementById('book-show').onclick = function (e) {
      e.preventDefault();
      oTmpl.bridge('books/getBooks?callback=booksListed&refresh=true');
    };
  },
  bookStatus: function (text) {
    var node = document.getElementById('book-status');
    if (node) node.textContent = text;
  },
  bookAdded: function (answer) {
    oTmpl.bookStatus(answer && answer.result ? 'Added to your reading list.' : 'Not added: offline or refused.');
  },
  bookURL: function (book) {
    return oIP.base + 'books/' + oIP.netId + '/' + encodeURIComponent(book.owner_id || '') + '/' +
      book.book_name + '?tmpl=book.html';
  },
  booksListed: function (books) {
    var list = document.getElementById('book-list');
    if (!list) return;
    list.textContent = '';
    (books || []).forEach(function (book) {
      var row = document.createElement('li');
      var link = oTmpl.text('a', 'book-link', decodeURIComponent(book.book_name || ''));
      link.href = oTmpl.bookURL(book);
      row.appendChild(link);
      row.appendChild(oTmpl.text('span', 'when', ' ' + (book.book_content || []).length + ' articles'));
      list.appendChild(row);
    });
    if (!books || !books.length) list.appendChild(oTmpl.text('li', 'empty', 'No books yet.'));
  },
  /* The book page: the book's name and its articles, each opening in the article screen. */
  renderBook: function (books) {
    var book = (books && books[0]) || {};
    var name = book.book_name || '';
    try { name = decodeURIComponent(name); } catch (e) {}
    document.getElementById('book-title').textContent = name;
    var box = document.getElementById('articles');
    box.textContent = '';
    (book.book_content || []).forEach(function (item) {
      if (item && item.item_id) box.appendChild(oTmpl.articleRow(item));
    });
    if (!box.childNodes.length) box.appendChild(oTmpl.text('p', 'empty', 'This book holds no articles.'));
    oTmpl.finished();
  },
  back: function () { oTmpl.bridge('back'); },
  resetView: function () {},
  scrollToTop: function () { window.scrollTo(0, 0); }
};

/* The list's next page: the same category in the list template. */
function getNextPageURL() {
  return oIP.base + 'articles/' + oIP.netId + '/' + (oTmpl.listCategory || '') + '?tmpl=list.html';
}

/* Answers of the reader. */
function _callback(data) {
  if (data === -2) return;
  if (Array.isArray(data) && document.getElementById('articles')) oTmpl.renderList(data);
}
function _trigger(name) {}
function _setHash(value) {
  var note = document.getElementById('note-text');
  if (note && value && !note.value) {
    try { note.value = decodeURIComponent(value); } catch (e) { note.value = value; }
  }
}
/* Before following a page's link the article screen asks whether the page is about to play media
   of its own ("media") and, if so, how many bytes it is: a large clip on a metered connection is
   asked about first. The sample's pages embed no player of their own, so they answer "" unless a
   <video> or <audio> is on the page (its data-length, when given, is the size). */
function tagForMedia() {
  return document.querySelector('video, audio') ? 'media' : '';
}
function getMediaFileLength() {
  var media = document.querySelector('video[data-length], audio[data-length]');
  return media ? media.getAttribute('data-length') : '';
}
var oContext = {};
function _setContext(text) { try { oContext = JSON.parse(text); } catch (e) {} }
function _getContext() { return JSON.stringify(oContext); }

/* The reader reports a background fetch when the app comes back: {"tab3", "tab4"} are "true" when
   the sections or the design changed, "tab5" lists the categories fetched again (JSON text). The
   home page shows one line under its masthead. */
oTmpl.backgroundFetchStatus = function (report) {
  if (!report) return;
  var parts = [];
  if (report.tab3 === 'true') parts.push('sections');
  if (report.tab4 === 'true') parts.push('design');
  var ids = [];
  try { ids = report.tab5 ? JSON.parse(report.tab5) : []; } catch (e) { ids = []; }
  if (ids.length) parts.push(ids.length + (ids.length === 1 ? ' category' : ' categories'));
  var line = document.getElementById('fetch-status');
  if (!line) {
    line = document.createElement('p');
    line.id = 'fetch-status';
    line.className = 'fetch-status';
    var masthead = document.querySelector('.masthead');
    if (masthead && masthead.parentNode) masthead.parentNode.insertBefore(line, masthead.nextSibling);
    else document.body.insertBefore(line, document.body.firstChild);
  }
  line.textContent = parts.length ? 'Fetched while you were away: ' + parts.join(', ') : 'Nothing new while you were away';
};
