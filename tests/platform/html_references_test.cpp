#include <gtest/gtest.h>

#include <string>

#include "core/NSString+HTMLAdditions.h"
#include "platform/HtmlReferences.h"

// One reader of character references for the model's texts and for the mail dialog: named and
// numeric references are read, what is no character reads as U+FFFD, anything else stays.
TEST(HtmlReferencesTest, ReferencesAreReadAndEverythingElseStays) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"AT&amp;T &lt;b&gt; &quot;x&quot; &apos;y&apos;", "AT&T <b> \"x\" 'y'"},
        {"&#39;&#x263A;&#X263a;&euro;&trade;&laquo;&raquo;&nbsp;", "'\xe2\x98\xba\xe2\x98\xba\xe2\x82\xac\xe2\x84\xa2\xc2\xab\xc2\xbb\xc2\xa0"},
        {"&#0; &#xD800; &#x110000; &#99999999;", "\xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd \xef\xbf\xbd"},
        {"& alone, &nosuch; &#; &#x; &#12a; &amp", "& alone, &nosuch; &#; &#x; &#12a; &amp"},
        {"&#00000000000065; &averyverylongname;", "&#00000000000065; &averyverylongname;"},
        {"&&amp;;", "&&;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        EXPECT_EQ(platform::decodedHtmlReferences(c.html), c.text);
        EXPECT_EQ(stringByDecodingHTMLEntities(c.html), c.text);
    }
}
