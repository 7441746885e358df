#include <gmock/gmock.h>

#include "api/map_icons.h"
#include "api/map_text_link.h"

// Links inside map text, as a front end lays them out, tests the mouse against them and hands them to a list.

namespace orvak::test {
namespace {

using client::MapTextLink;

TEST(MapTextLink, ALinkIsHitOnlyInsideOneOfItsRectangles) {
    MapTextLink* link = new MapTextLink;
    EXPECT_EQ(link->HitTest(0, 0), nullptr) << "no rectangles";
    EXPECT_EQ(MapTextLink::HitTest(nullptr, 0, 0), nullptr);
    link->Add({0, 0, 10, 5});
    EXPECT_EQ(link->bounds, PixelBounds(0, 0, 10, 5));
    link->Add({20, 5, 30, 10});  // the link goes on in the next line
    EXPECT_EQ(link->bounds, PixelBounds(0, 0, 30, 10));
    EXPECT_EQ(link->HitTest(25, 7), link);
    EXPECT_EQ(link->HitTest(15, 3), nullptr) << "within the bounds but in neither rectangle";
    EXPECT_EQ(link->HitTest(10, 0), nullptr) << "far edges are outside";

    // The second link of the chain is found through the first.
    MapTextLink* second = new MapTextLink;
    second->Add({40, 0, 50, 5});
    link->SetNext(second);
    EXPECT_EQ(link->HitTest(45, 2), second);
    link->DecRef();
}

TEST(MapTextLink, TwoLayoutsOfOneLinkAreEqual) {
    const auto layout = [](int16_t shift) {
        MapTextLink* link = new MapTextLink;
        link->name = QXString("look");
        link->target = QXString("byond://?src=1");
        link->value1 = 3;
        link->Add({0, 0, 10, 5});
        link->Add({0, 5, shift, 10});
        return link;
    };
    MapTextLink *a = layout(8), *b = layout(8), *c = layout(9);
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *c);
    c->text = QXString("shown");  // the first text does not name the link
    EXPECT_FALSE(*a == *c);
    MapTextLink copy(*a);
    EXPECT_TRUE(copy == *a);
    for (MapTextLink* link : {a, b, c}) link->DecRef();
}

TEST(MapTextLink, AChainKeepsTheLinksThatOthersStillHold) {
    MapTextLink* first = new MapTextLink;
    MapTextLink* second = new MapTextLink;
    second->Add({1, 1, 2, 2});
    first->SetNext(second);
    {
        client::MapTextLinkList held(second);
        EXPECT_EQ(second->RefCount(), 2u);
        first->DecRef();
        EXPECT_EQ(second->RefCount(), 1u);
        EXPECT_EQ(held.link->HitTest(1, 1), second) << "still alive";
    }
    // A list registers a reference of its own, which its next build lets go.
    MapTextLink* kept = new MapTextLink;
    client::MapIconList list;
    list.AddMapTextLinks(kept);
    EXPECT_EQ(kept->RefCount(), 2u);
    list.ClearMiscData();
    EXPECT_EQ(kept->RefCount(), 1u);
    kept->DecRef();
}

}  // namespace
}  // namespace orvak::test
