#!/usr/bin/env python3
"""Writes the content half of samples/publication: the category tree, the article lists, the
cache status and the images (content images with ImageMagick's `convert`, template icons).

The hand-written half (settings, message table, ads, templates, style sheet, script) is kept in
the folder as it is. Run it again after changing the texts below; it rewrites only its own files.

    python3 tools/sample-server/make_sample_publication.py [samples/publication]
"""
import json
import os
import subprocess
import sys

NET_ID = "40374"
SERVER = "@@SERVER@@"
IMAGES = SERVER + "/6.0/apps/" + NET_ID + "/images/"

# The archive, a sub-category of Culture written after the rest of the tree, holds more articles
# than the app setting "fetch" (20) brings at launch, so its list pages and asks the server for the
# rest. Its articles share the category's picture.
ARCHIVE_PARENT = 103
ARCHIVE_ID = 208
ARCHIVE_SIZE = 45
ARCHIVE = [
    ("From the archive, week %d: the harbourmaster's log" % week,
     "What the harbour saw in week %d of the old year's log: ships, weather and the keeper's notes." % week)
    for week in range(1, ARCHIVE_SIZE + 1)
]

# cid, title, colour, articles_tmpl, subcategories, own articles
# Every article carries the publication's name and the size of its large picture, so that the home
# screen's slideshow can show those of the root categories: every fourth is too wide for it.
SLIDE_SIZES = [(800, 600), (1200, 900), (640, 480), (1600, 900)]


def slide_fields(n):
    width, height = SLIDE_SIZES[n % len(SLIDE_SIZES)]
    return {"network_title": "Harbour Gazette", "image_width": width, "image_height": height}


TREE = [
    (101, "News", "#2f5d8a", "list.html", [
        (201, "World", "#3b6f9e", [
            ("Harbour towns agree on a shared ferry timetable", "Five coastal towns will run one ferry timetable from spring."),
            ("Northern pass reopens after the snow", "Road crews cleared the pass two weeks earlier than planned."),
            ("Island school gets its first science lab", "Pupils on the island no longer travel to the mainland for lab lessons."),
            ("Fishing quotas stay as they are for another year", "The council kept this year's limits after a long night of talks."),
        ]),
        (202, "Local", "#4a7fb0", [
            ("Market square turns into a skating rink", "The rink opens on Friday and stays until the end of February."),
            ("New cycle lane along the old rail line", "Eight kilometres of path link the station with the harbour."),
            ("Library keeps its doors open on Sundays", "Volunteers will staff the reading room every Sunday afternoon."),
            ("Lighthouse tours sell out in a day", "The spring tours were booked within hours of going on sale."),
        ]),
    ], [
        ("Storm warning for the weekend", "Gales are expected along the coast from Saturday evening."),
        ("Town budget passes with one vote to spare", "Roads and the harbour wall get the largest share."),
    ]),
    (102, "Science", "#2e7d5b", "list.html", [
        (203, "Space", "#35906a", [
            ("A comet will be visible without a telescope", "Look low in the west just after sunset next week."),
            ("Student satellite sends its first picture", "The shoebox-sized satellite photographed the bay from orbit."),
            ("Why the moon looks larger on the horizon", "An old puzzle with a simple answer: it does not."),
            ("Amateur astronomers map a new asteroid", "Three clubs combined their nightly images to fix its orbit."),
        ]),
        (204, "Nature", "#3fa37a", [
            ("Seals return to the sandbank", "Counts show the colony has doubled in ten years."),
            ("The oldest oak in the county is measured", "Its trunk is almost eight metres around."),
            ("Spring migration starts early", "The first swallows arrived nine days ahead of the average."),
            ("Rock pools hold more life than expected", "A weekend survey found forty species in one cove."),
        ]),
    ], [
        ("How tides are predicted", "Tables printed a year ahead are right to within minutes."),
    ]),
    (103, "Culture", "#8a4b2f", "list.html", [
        (205, "Books", "#9e5a3b", [
            ("A novel about the harbour wins the regional prize", "The judges praised its patient, salt-stained prose."),
            ("Second-hand bookshop celebrates fifty years", "The owner still prices every book by hand."),
            ("Poetry on the bus shelters", "Ten short poems now hang at the town's bus stops."),
        ]),
        (206, "Music", "#b0694a", [
            ("Brass band plays the pier again", "Summer concerts return after the pier's repairs."),
            ("Choir records its first album", "Twelve songs recorded in the old church over two nights."),
            ("Folk festival adds a third stage", "The new stage is for young players only."),
        ]),
        (207, "Film", "#c27a56", [
            ("Open-air cinema on the beach", "Bring a blanket: films start at dusk every Thursday."),
            ("Local film shot in the fish market", "Half the extras were real fishmongers."),
            ("Restored silent film screened with live piano", "A reel thought lost turned up in an attic."),
        ]),
    ], []),
    (104, "Sport", "#6a3f8a", "list.html", [], [
        ("Rowing club wins the coastal regatta", "The crew led from the first buoy to the finish."),
        ("Harbour swim draws three hundred swimmers", "The water was twelve degrees; nobody complained."),
        ("Football club signs its goalkeeper for two more years", "The captain stays at the club he joined as a boy."),
        ("Cliff path race gets a new record", "The winner cut forty seconds off the old time."),
        ("Sailing lessons for every school year", "The club lends boats and life jackets free of charge."),
        ("Chess club beats the city team", "A draw on the last board settled the match."),
    ]),
]

BODY = (
    "<p>{summary}</p>"
    "<p>This article is part of the sample publication that the local platform server serves "
    "to the reader. Its text, pictures and dates are made up; the structure is the one the "
    "platform sends: a title, a summary, a body in HTML, a main image and the image details.</p>"
    "<p>Tap the back button to return to the list, or swipe to the next article.</p>"
)


# Files that two World articles (not the first of their list) name for offline copies: the PDF is shared by both, the map is
# one article's own, and "reading-notes" has no extension, so it is not a type that may be kept.
# Their publication dates (GMT) are the server's UTC-7 stamps of the articles.
DOCUMENTS = SERVER + "/6.0/documents/" + NET_ID + "/"
OFFLINE_FILES = {
    "5005": {"media_url": DOCUMENTS + "harbour-map.jpg", "download_url": DOCUMENTS + "annual-report.pdf",
             "item_pubDate": "Fri, 6 Nov 2026 16:10:00 GMT"},
    "5004": {"media_url": DOCUMENTS + "reading-notes", "download_url": DOCUMENTS + "annual-report.pdf",
             "item_pubDate": "Thu, 5 Nov 2026 15:05:00 GMT"},
}


# Articles shown by the reader's own plain page view instead of a web page.
NATIVE_PAGES = {"5028": "plain.html"}


def stamp(day, hour, minute):
    return "2026-11-%02d %02d:%02d:00" % (day, hour, minute)


def convert(args):
    subprocess.run(["convert"] + args, check=True)


def content_image(path, colour, label):
    convert(["-size", "240x150", "gradient:%s-#f1efe8" % colour, "-gravity", "center",
             "-font", "DejaVu-Sans-Bold", "-pointsize", "15", "-fill", "white",
             "-annotate", "0", label, "-strip", "-quality", "62", path])


def icon(path, colour, size="32x32"):
    convert(["-size", size, "xc:" + colour, "-strip", path])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "samples", "publication")
    for sub in ("articles", "images", os.path.join("resources", "images")):
        os.makedirs(os.path.join(out, sub), exist_ok=True)

    categories = []
    lists = {}
    item_id = 5001
    day = 1
    order = 1

    def articles_for(cid, colour, entries):
        nonlocal item_id, day
        items = []
        for n, (title, summary) in enumerate(entries):
            iid = str(item_id)
            item_id += 1
            day = day % 28 + 1
            if cid == ARCHIVE_ID:
                image = "c%d.jpg" % cid
            else:
                image = "a%s.jpg" % iid
                content_image(os.path.join(out, "images", image), colour, title.split(" ")[0])
            url = IMAGES + image
            item = {
                "item_id": iid,
                "category_id": str(cid),
                "item_title": title,
                "item_description": BODY.format(summary=summary),
                "image_url": url,
                "img_det": [{"link": url, "desc": "<p>%s</p>" % summary}],
                "photoviewer": "http://appsurl/imageviewer##%s##%s" % (url, title),
                "link": "https://example.org/harbour-gazette/%s" % iid,
                "media_url": "",
                "article_tmpl": "story.html",
                "item_addDateTime": stamp(day, (7 + n) % 24, (5 * n) % 60),
            }
            if iid in NATIVE_PAGES:
                item["article_tmpl"] = NATIVE_PAGES[iid]
            item.update(OFFLINE_FILES.get(iid, {}))
            if n == 0:
                # A rich-text field of its own that the app setting "imageDownload" names.
                item["sidebar"] = '<p><img src="%s" alt="%s"/></p>' % (IMAGES + "c%d.jpg" % cid, title)
            item.update(slide_fields(n))
            items.append(item)
        # Newest first, as the platform lists them.
        items.sort(key=lambda a: a["item_addDateTime"], reverse=True)
        return items

    def node(cid, title, colour, tmpl, entries):
        nonlocal order
        image = "c%d.jpg" % cid
        content_image(os.path.join(out, "images", image), colour, title)
        n = {"cid": cid, "category_title": title, "category_order": order,
             "category_image_url": IMAGES + image, "articles_tmpl": tmpl, "subcats": []}
        order += 1
        lists[cid] = articles_for(cid, colour, entries)
        return n

    for cid, title, colour, tmpl, subs, own in TREE:
        root = node(cid, title, colour, tmpl, own)
        for scid, stitle, scolour, entries in subs:
            root["subcats"].append(node(scid, stitle, scolour, tmpl, entries))
        categories.append(root)
    archive = node(ARCHIVE_ID, "Archive", "#5c5c4a", "list.html", ARCHIVE)
    next(c for c in categories if c["cid"] == ARCHIVE_PARENT)["subcats"].append(archive)

    def write(name, value):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            json.dump(value, f, indent=2, ensure_ascii=False)
            f.write("\n")

    write("categories.json", categories)
    for cid, items in lists.items():
        write(os.path.join("articles", "%d.json" % cid), items)

    # One tab-5 entry per category, stamped with its newest article (or the tree's own stamp).
    tree_stamp = "2026-11-30 06:00:00"
    cache = [
        {"tab": "0", "category_id": "0", "updated_datetime": "2026-11-01 06:00:00", "enabled": "false"},
        {"tab": "2", "category_id": "0", "updated_datetime": "2026-11-15 06:00:00"},
        {"tab": "3", "category_id": "0", "updated_datetime": tree_stamp},
        {"tab": "4", "category_id": "0", "updated_datetime": "2026-11-20 06:00:00"},
    ]
    for cid in sorted(lists):
        items = lists[cid]
        latest = max((a["item_addDateTime"] for a in items), default=tree_stamp)
        cache.append({"tab": "5", "category_id": str(cid), "updated_datetime": latest})
    write("cacheStatus.json", {
        "cache": cache,
        "home": SERVER + "/6.0/categories/" + NET_ID + "?tmpl=home.html&preloadImages=true",
        "appInfo": {"version": "1.0", "forceUpdate": "false", "message": ""},
    })

    res = os.path.join(out, "resources", "images")
    convert(["-size", "640x48", "gradient:#1f3d5c-#2f5d8a", "-strip", os.path.join(res, "masthead.png")])
    icon(os.path.join(res, "fav.png"), "#e0a500")
    icon(os.path.join(res, "share_.png"), "#2f5d8a")
    icon(os.path.join(res, "back.png"), "#555555")
    # The banner must not look like its own alt text: a coloured band with other words.
    convert(["-size", "320x50", "gradient:#8a4b2f-#1f3d5c", "-gravity", "center", "-font", "DejaVu-Sans-Bold",
             "-pointsize", "16", "-fill", "white", "-annotate", "0", "Subscribe: 4 weeks free",
             "-depth", "8", "-strip", os.path.join(out, "images", "ad_banner.png")])
    convert(["-size", "480x320", "gradient:#1f3d5c-#8a4b2f", "-gravity", "center", "-font",
             "DejaVu-Sans-Bold", "-pointsize", "22", "-fill", "white", "-annotate", "0",
             "Harbour Gazette", "-strip", os.path.join(out, "images", "sponsor_large.png")])


if __name__ == "__main__":
    main()
