#pragma once
// The page kind of a template page, shared by the templates, the cache, the screens and the page
// URLs: 1 categories (home), 2 article list, 3 article, 4 search, 5 favourites, 6 sections,
// 7 community, 8 social, 9 toolbar, 10 bottom toolbar, 11 other, 12 dynamic toolbars,
// 13 all templates, 14 book, 15 generic page. The names attached to each kind are answered by
// the ZVUtilities kind lookups.

using ZVTemplateType = int;
