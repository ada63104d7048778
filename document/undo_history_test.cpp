/*
 * Tests g_document's undo history from outside: they fill the document globals, push images,
 * change the globals, step back and forth, and compare what returns. The fixture resets the
 * globals, the document hooks and the picture cache around each test, and turns the icon hooks
 * into letters that a test can read. Sample objects come from the testing helpers and reach the
 * globals through install() or directly. The byte tests pin the form of an image, the restore
 * tests what it carries and what it leaves alone, and the table test walks limit, reset, edit,
 * undo and redo as one long sequence in which each row starts from the state the row before left.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/globals.h"
#include "document/hooks.h"
#include "document/label_document.h"
#include "document/label_format.h"
#include "document/testing/sample_label.h"

namespace kv {
namespace {

// The hooks set here hold `this`, while history_hooks() is a static that outlives every fixture,
// so whatever SetUp installs TearDown must take out again.
class UndoHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_document_hooks();
        reset_document_globals();
        g_picture_cache.clear();
        // The whole set is replaced, not only the three slots filled below, so no slot that was
        // set earlier stays in force.
        history_hooks() = {};
        history_hooks().show_undo_icon = [this](bool on) { undo_icon = on ? 'E' : 'G'; };
        history_hooks().show_redo_icon = [this](bool on) { redo_icon = on ? 'E' : 'G'; };
        // A refresh that tries to record its own change must not reach the history.
        history_hooks().refresh_after_load = [this] {
            ++refreshes;
            // undo() and redo() run this hook with undo_suppressed at 1, so push_image returns 0
            // before it touches anything. Were the push let through, the image just restored would
            // be recorded as a new one and the position would move on by one, which the table
            // test's position column would show.
            g_document.push_undo_snapshot();
        };
    }
    void TearDown() override
    {
        history_hooks() = {};
        reset_document_globals();
        reset_document_hooks();
        g_picture_cache.clear();
    }

    // Each letter keeps the last call only. A push that finds the history empty calls neither icon
    // hook, so after a reset both letters still show what the step before left.
    char undo_icon = 'G';
    char redo_icon = 'G';
    int refreshes = 0;
};

// Sets the same parts that records_around_objects() gathers for a push, and the objects besides.
// Everything is copied, so the caller's content stays as it was and can be compared with the
// globals after an undo.
void install(const LabelContent& c)
{
    g_label_header = c.header;
    fallback_view_state() = c.view;
    g_label_path = c.label_path;
    g_page_setup = c.page_setup;
    g_objects = c.objects;
    g_print_settings = c.print_settings;
    g_guide_lines = c.guide_lines;
}

// Everything an image must carry: every object kind, every symbology with a draw
// cache, every data-source kind, embedded and linked pictures, every content mode.
LabelContent full_fixture()
{
    LabelContent c = testing::sample_label();
    // With a current object the image drops the selection list, as the restore test's first case
    // shows. The index is 0 here so that the list {3, 1, 2} must come back in its own order.
    c.view.selected_index = 0;
    c.view.selection = {3, 1, 2};
    // 39 objects, one for each type from 10 to 48. The remainder spreads the content modes over
    // them: type 10 gets mode 2, type 11 mode 3, type 12 mode 0. The type is set after the sample
    // is assigned, since the assignment would overwrite it.
    for (int32_t type = 10; type <= 48; ++type) {
        LabelObject o = testing::sample_object(OBJ_BARCODE);
        o.shape.barcode = testing::sample_linear_barcode(type % 4);
        o.shape.barcode.type = type;
        c.objects.push_back(o);
    }
    // Six types in four modes give 24 objects. The cached values must be set after the sample is
    // assigned to `b`, which replaces all of it.
    for (int32_t type : {50, 51, 52, 53, 54, 49}) {
        for (int32_t mode : {0, 1, 2, 3}) {
            LabelObject o = testing::sample_object(OBJ_2D_BARCODE);
            Barcode2DProps& b = o.shape.barcode_2d;
            b = testing::sample_barcode_2d(type, mode);
            // Only the symbology's own cached options are carried.
            if (type == 50)
                b.cached_pdf417 = {2, 5, 3, 2, false};
            if (type == 51)
                b.cached_qr = {1, 3, false, 4, 0, 2};
            if (type == 52)
                b.cached_data_matrix = {5, 1};
            if (type == 53)
                b.cached_maxicode = {"1", "2", "3", "4", "5", "6", "7", false};
            if (type == 54) {
                b.cached_micro_pdf417.input.columns = 3;
                b.cached_micro_pdf417.input.rows = 9;
                b.cached_micro_pdf417.row_height = 4;
            }
            // Mode 0 goes through with no rows at all, the other modes with three rows of which
            // the middle one is empty, so both an empty list and an empty string within a list
            // must survive.
            b.rows = mode == 0 ? std::vector<std::string>{} : std::vector<std::string>{"3,-2,1#", "", "-1,5#"};
            b.cached_data = "旧数据";
            // 12.25 has an exact binary form, so comparing the restored float for equality is
            // sound.
            b.cached_module_size = 12.25f;
            c.objects.push_back(o);
        }
    }
    for (int32_t kind = 0; kind <= 12; ++kind) {
        LabelObject o = testing::sample_object(OBJ_DATA_SOURCE);
        o.shape.data_source = testing::sample_data_source(kind);
        c.objects.push_back(o);
    }
    for (int32_t mode = 0; mode <= 6; ++mode) {
        LabelObject o = testing::sample_object(OBJ_TEXT);
        o.shape.text = testing::sample_text(mode);
        c.objects.push_back(o);
    }
    // Of the two pictures that follow, the linked one holds bytes and the field one none. An empty
    // image takes no cache entry, so the pair adds at most one to the count that
    // PushRestorePushGivesTheSameBytes checks at its end.
    LabelObject linked = testing::sample_object(OBJ_PICTURE);
    linked.shape.picture.source = PIC_LINKED;
    linked.shape.picture.path = "/pictures/linked.png";
    linked.shape.picture.image = {0x89, 'P', 'N', 'G', 1, 2, 3};
    c.objects.push_back(linked);
    LabelObject field = testing::sample_object(OBJ_PICTURE);
    field.shape.picture.source = PIC_FIELD;
    field.shape.picture.image.clear();
    field.shape.picture.source_name = "数据源1";
    field.shape.picture.field_name = "照片";
    field.shape.picture.field_position = 2;
    c.objects.push_back(field);
    // The sample is a line whose kind is then replaced. Its line settings go back to their
    // defaults, because the whole shape is compared after an undo and that must not depend on line
    // settings being carried for another kind.
    for (int32_t kind : {int32_t(OBJ_TABLE), 0, 15, -3}) {
        LabelObject o = testing::sample_object(OBJ_LINE);
        o.shape.kind = kind;
        o.shape.line = {};
        c.objects.push_back(o);
    }
    c.print_settings = testing::sample_print_settings(true, 2);
    return c;
}

TEST_F(UndoHistory, AnEmptyLabelImageIs265Bytes)
{
    ASSERT_EQ(g_document.push_undo_snapshot(), 1);
    ASSERT_EQ(g_document.snapshots.size(), 1u);
    // The exact size pins the form of the records: a field added, dropped or widened there changes
    // the number and fails here.
    EXPECT_EQ(g_document.snapshots[0].records.size(), 265u);
    EXPECT_TRUE(g_document.snapshots[0].objects.empty());
    // Held once, in the history, in a block of its own size.
    EXPECT_EQ(g_document.snapshots[0].records.capacity(), 265u);
    // A push assigns a fresh Bytes{} to byte_image. A capacity of 0, not just a size of 0, shows
    // that no buffer is left behind.
    EXPECT_EQ(g_document.byte_image.capacity(), 0u);
}

// Every layer records through the one free function: it is the document's push, and
// a stand-in, while set, runs instead of it.
TEST_F(UndoHistory, TheProgramsPushIsTheDocumentsUnlessAStandInIsSet)
{
    push_undo_snapshot();
    EXPECT_EQ(g_document.snapshots.size(), 1u);
    EXPECT_TRUE(g_modified);

    g_modified = false;
    int stood_in = 0;
    undo_push_stand_in() = [&stood_in] { ++stood_in; };
    push_undo_snapshot();
    undo_push_stand_in() = nullptr;
    EXPECT_EQ(stood_in, 1);
    EXPECT_EQ(g_document.snapshots.size(), 1u);
    EXPECT_FALSE(g_modified);

    push_undo_snapshot();
    EXPECT_EQ(g_document.snapshots.size(), 2u);
}

TEST_F(UndoHistory, PushRestorePushGivesTheSameBytes)
{
    const LabelContent fixture = full_fixture();
    install(fixture);
    g_document.reset_history();
    // A copy, not a reference: later pushes may move or drop the elements of `snapshots`. The
    // copied step shares its objects through shared pointers, which keeps them alive whatever
    // happens to the history.
    const HistoryStep first = g_document.snapshots.at(0);

    g_objects.clear();
    // A restore leaves alone the print settings' records that their flags leave out. Starting from
    // defaults, the later comparison can hold only if the image itself brings back every value
    // that differs from them.
    g_print_settings = PrintSettings{};
    // undo() needs an image before the current one: at position 1 it only redraws the layer list.
    // This push makes the emptied label image 2, and the undo then restores image 1.
    g_document.push_undo_snapshot();
    g_document.undo();
    ASSERT_EQ(g_objects.size(), fixture.objects.size());
    for (int32_t i = 1; i <= g_objects.size(); ++i) {
        SCOPED_TRACE("object " + std::to_string(i) + " kind " + std::to_string(fixture.objects[i].shape.kind));
        EXPECT_EQ(g_objects[i].shape, fixture.objects[i].shape);
        EXPECT_EQ(g_objects[i].name, fixture.objects[i].name);
    }
    EXPECT_EQ(g_print_settings, fixture.print_settings);
    EXPECT_EQ(g_label_header.password, fixture.header.password);
    EXPECT_EQ(fallback_view_state().selection, fixture.view.selection);
    // The position is 1 after the undo, so this push cuts off image 2 and appends a new one in its
    // place. The new image must equal the first, which shows that reading an image and writing it
    // again loses nothing.
    g_document.push_undo_snapshot();
    EXPECT_EQ(g_document.snapshots.back(), first);
    // Both pictures are in the cache, each once.
    EXPECT_EQ(g_picture_cache.size(), 2);
}

TEST_F(UndoHistory, ObjectEntriesEqualTheLabelFileWriters)
{
    // The image of a label with one object is the image of the empty label with the
    // count raised and the file writer's entry put in after the page setup.
    LabelContent empty;
    // The object count takes bytes 108 to 111, lowest byte first. The expected image is therefore
    // the first 108 bytes of the empty one, the count 1 as {1, 0, 0, 0}, the entry, and the empty
    // image again from byte 112 on. A change to the size of the records before the objects moves
    // both numbers.
    const Bytes base = build_snapshot_image(empty, g_picture_cache);
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        LabelContent one;
        LabelObject o = testing::sample_object(OBJ_BARCODE);
        o.shape.barcode = testing::sample_linear_barcode(mode);
        one.objects.push_back(o);
        ByteWriter entry;
        write_object_entry(entry, o);
        Bytes expected(base.begin(), base.begin() + 108);
        expected.insert(expected.end(), {1, 0, 0, 0});
        expected.insert(expected.end(), entry.bytes().begin(), entry.bytes().end());
        expected.insert(expected.end(), base.begin() + 112, base.end());
        EXPECT_EQ(build_snapshot_image(one, g_picture_cache), expected);
    }
}

TEST_F(UndoHistory, RestoreKeepsValuesAsWrittenAndWhatTheImageLeavesOut)
{
    LabelContent c;
    LabelObject bar = testing::sample_object(OBJ_BARCODE);
    // This zero and the two in the print settings below must come back as zeros. A restore that
    // put a default in place of 0 would fail here.
    bar.shape.barcode.options.ratio = 0.0f;
    c.objects.push_back(bar);
    c.objects.push_back(testing::sample_object(OBJ_LINE));
    c.objects.push_back(testing::sample_object(OBJ_RECTANGLE));
    c.print_settings.start_position = 0;
    c.print_settings.quantity.copies = 0;
    c.print_settings.quantity.from_field = 1;
    c.print_settings.page_numbers_on = 2;  // only exactly 1 writes the record
    c.print_settings.page_header_on = 1;
    c.print_settings.page_header.header_kind = 1;
    c.print_settings.page_header.object_name = "对象1";
    c.header.password = "明文密码";
    c.header.modified_time = "2011年3月4日";

    // The label has three objects, so the selected index 3 and the list {2, 3} both name existing
    // ones. The expected list differs from the given one only where an object is current.
    struct Case {
        const char* name;
        int32_t selected;
        std::vector<int32_t> selection;
        std::vector<int32_t> expected_selection;
    } cases[] = {
        {"current object drops the list", 3, {2, 3}, {}},
        {"no current object keeps the list", 0, {2, 3}, {2, 3}},
        {"empty list", 2, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Every case starts from reset globals, so the zoom, prefix and header text that the case
        // before set cannot leak into the images taken here.
        reset_document_globals();
        c.view.selected_index = k.selected;
        c.view.selection = k.selection;
        install(c);
        g_document.reset_history();
        g_document.push_undo_snapshot();  // an image to undo from

        // Values the image does not carry, set after the image was taken.
        fallback_view_state().zoom = 2.5f;
        g_print_settings.page_numbers.prefix = "第";
        g_print_settings.page_header.text = "页眉";
        // Unlike the three values above, the image does carry this one, so the undo must put the
        // old time back over "later".
        g_label_header.modified_time = "later";
        g_document.undo();

        EXPECT_EQ(fallback_view_state().selected_index, k.selected);
        EXPECT_EQ(fallback_view_state().selection, k.expected_selection);
        EXPECT_EQ(fallback_view_state().zoom, 2.5f);
        EXPECT_EQ(g_print_settings.start_position, 0);
        EXPECT_EQ(g_print_settings.quantity.copies, 0);
        EXPECT_EQ(g_print_settings.quantity.from_field, 1);
        EXPECT_EQ(g_print_settings.page_numbers_on, 2);
        EXPECT_EQ(g_print_settings.page_numbers.prefix, "第");
        EXPECT_EQ(g_print_settings.page_header.object_name, "对象1");
        EXPECT_EQ(g_print_settings.page_header.text, "页眉");
        EXPECT_EQ(g_objects[1].shape.barcode.options.ratio, 0.0f);
        EXPECT_EQ(g_label_header.password, "明文密码");
        EXPECT_EQ(g_label_header.modified_time, "2011年3月4日");

        // Image 2 was pushed before the zoom was changed, and the redo still leaves 2.5 in place:
        // going forward keeps what an image does not carry, just as going back does.
        g_document.redo();
        EXPECT_EQ(g_print_settings.start_position, 0);
        EXPECT_EQ(g_print_settings.quantity.copies, 0);
        EXPECT_EQ(fallback_view_state().zoom, 2.5f);
    }
}

TEST_F(UndoHistory, PicturesComeBackThroughTheCache)
{
    const Bytes image_a = {'A', 1, 2, 3};
    const Bytes image_b = {'B', 9, 9};
    LabelObject embedded = testing::sample_object(OBJ_PICTURE);
    embedded.shape.picture.image = image_a;
    // An exact copy with the same picture bytes. It keeps image A when the first object gets image
    // B, so both must be in the cache after the next push.
    LabelObject twin = embedded;
    LabelObject missing = testing::sample_object(OBJ_PICTURE);
    missing.shape.picture.source = PIC_LINKED;
    missing.shape.picture.image.clear();  // its file was missing when drawn
    g_objects.push_back(embedded);
    g_objects.push_back(twin);
    g_objects.push_back(missing);
    g_document.reset_history();
    // Equal images share one entry; an empty image takes none.
    EXPECT_EQ(g_picture_cache.size(), 1);

    // The image is replaced the way the picture panel does it: not through the cache.
    g_objects[1].shape.picture.image = image_b;
    // The history now grows to three images: 1 with A in the first object, 2 with B, and 3 with B
    // turned to 90. The undos below walk 3, 2, 1 and the two redos return to 3.
    g_document.push_undo_snapshot();
    EXPECT_EQ(g_picture_cache.size(), 2);
    g_objects[1].shape.picture.rotation = 90;
    g_document.push_undo_snapshot();

    g_document.undo();
    EXPECT_EQ(g_objects[1].shape.picture.image, image_b);
    // The -90 is the sample object's own rotation, still in force when image 2 was taken.
    EXPECT_EQ(g_objects[1].shape.picture.rotation, -90);
    EXPECT_EQ(g_objects[2].shape.picture.image, image_a);
    EXPECT_TRUE(g_objects[3].shape.picture.image.empty());
    g_document.undo();
    EXPECT_EQ(g_objects[1].shape.picture.image, image_a);
    g_document.redo();
    g_document.redo();
    EXPECT_EQ(g_objects[1].shape.picture.image, image_b);
    EXPECT_EQ(g_objects[1].shape.picture.rotation, 90);
    // The label saved now keeps the replaced image.
    LabelFileRead saved = read_label_file(build_label_file(capture_open_label(), "", ""));
    // Asserted rather than expected, because the next line indexes objects that a failed read need
    // not have filled.
    ASSERT_EQ(saved.status, LabelFileStatus::ok);
    EXPECT_EQ(saved.content.objects[1].shape.picture.image, image_b);
}

// One row per step of the history; the label's state is told by its object count.
enum class Op { limit, reset, reset_keep, edit, undo, redo, suppressed_edit };

// The operation to run and the state expected after it. `arg` counts only for Op::limit; images,
// position and objects are compared with snapshots.size(), snapshot_index and g_objects.size().
struct Step {
    Op op;
    int32_t arg;
    int32_t images, position, objects;
    bool modified;
    char undo_icon, redo_icon;  // 'E' enabled, 'G' greyed
};

TEST_F(UndoHistory, PushUndoRedoLimitAndResetsAsOneTable)
{
    // Rows cannot be moved or dropped singly, since each builds on the one before. In the row
    // marked as a full list, the limit is 3 with 3 images at position 2: the push first drops the
    // oldest, leaving 2 images at position 1, then cuts the redo image, leaving 1, then appends,
    // giving 2 images at position 2. Once the saved image is gone saved_snapshot is 0, which no
    // position from 1 up equals, so even the oldest image counts as modified.
    const Step steps[] = {
        {Op::limit, 4, 0, 0, 0, false, 'G', 'G'},
        {Op::undo, 0, 0, 0, 0, false, 'G', 'G'},          // nothing to undo
        {Op::reset, 0, 1, 1, 0, false, 'G', 'G'},         // the reset image; pictures unchanged
        {Op::undo, 0, 1, 1, 0, false, 'G', 'G'},
        {Op::edit, 0, 2, 2, 1, true, 'E', 'G'},
        {Op::edit, 0, 3, 3, 2, true, 'E', 'G'},
        {Op::undo, 0, 3, 2, 1, true, 'E', 'E'},
        {Op::undo, 0, 3, 1, 0, false, 'G', 'E'},          // back at the saved image
        {Op::undo, 0, 3, 1, 0, false, 'G', 'E'},
        {Op::redo, 0, 3, 2, 1, true, 'E', 'E'},
        {Op::redo, 0, 3, 3, 2, true, 'E', 'G'},
        {Op::redo, 0, 3, 3, 2, true, 'E', 'G'},           // newest, below the limit
        {Op::edit, 0, 4, 4, 3, true, 'E', 'G'},
        {Op::edit, 0, 4, 4, 4, true, 'E', 'G'},           // the saved image slides out
        {Op::undo, 0, 4, 3, 3, true, 'E', 'E'},
        {Op::undo, 0, 4, 2, 2, true, 'E', 'E'},
        {Op::undo, 0, 4, 1, 1, true, 'G', 'E'},           // oldest, but never saved
        {Op::limit, 2, 2, 1, 1, true, 'G', 'E'},          // lowered at the oldest: redo images go
        {Op::redo, 0, 2, 2, 2, true, 'E', 'G'},
        {Op::redo, 0, 2, 2, 2, true, 'E', 'G'},           // never past the count
        {Op::limit, 4, 2, 2, 2, true, 'E', 'G'},
        {Op::edit, 0, 3, 3, 3, true, 'E', 'G'},
        {Op::limit, 2, 2, 2, 3, true, 'E', 'G'},          // lowered at the newest: the oldest goes
        {Op::suppressed_edit, 0, 2, 2, 4, true, 'E', 'G'},
        {Op::undo, 0, 2, 1, 2, true, 'G', 'E'},
        {Op::limit, 6, 2, 1, 2, true, 'G', 'E'},
        {Op::reset_keep, 0, 1, 1, 2, true, 'G', 'E'},     // modified stays
        {Op::edit, 0, 2, 2, 3, true, 'E', 'G'},
        {Op::undo, 0, 2, 1, 2, true, 'G', 'E'},           // still differs from the file
        {Op::reset, 0, 1, 1, 2, false, 'G', 'E'},         // a save
        {Op::edit, 0, 2, 2, 3, true, 'E', 'G'},
        {Op::undo, 0, 2, 1, 2, false, 'G', 'E'},
        {Op::redo, 0, 2, 2, 3, true, 'E', 'G'},
        {Op::limit, 3, 2, 2, 3, true, 'E', 'G'},
        {Op::edit, 0, 3, 3, 4, true, 'E', 'G'},
        {Op::undo, 0, 3, 2, 3, true, 'E', 'E'},
        {Op::edit, 0, 2, 2, 4, true, 'E', 'G'},           // full list: the oldest goes as well
        {Op::undo, 0, 2, 1, 3, true, 'G', 'E'},           // the saved image went with it
        {Op::limit, 1, 1, 1, 3, true, 'G', 'G'},
        {Op::edit, 0, 1, 1, 4, true, 'G', 'G'},           // each push replaces the one image
        {Op::undo, 0, 1, 1, 4, true, 'G', 'G'},
        {Op::redo, 0, 1, 1, 4, true, 'E', 'G'},           // at the limit: only the pictures
    };
    int row = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("row " + std::to_string(row++));
        switch (s.op) {
        case Op::limit: g_document.set_undo_limit(s.arg); break;
        // A reset records the label as it stands and does not touch its objects, so the object
        // count in a reset row equals that of the row before.
        case Op::reset: g_document.reset_history(); break;
        case Op::reset_keep: g_document.reset_history_keep_modified(); break;
        case Op::edit:
            g_objects.push_back(testing::sample_object(OBJ_LINE));
            EXPECT_EQ(g_document.push_undo_snapshot(), 1);
            break;
        // The object is added to the label but to no image. With 4 objects in the label and 2
        // images of 2 and 3 objects, the undo in the next row goes to image 1 and leaves 2
        // objects.
        case Op::suppressed_edit:
            g_objects.push_back(testing::sample_object(OBJ_LINE));
            g_document.undo_suppressed = 1;
            EXPECT_EQ(g_document.push_undo_snapshot(), 0);
            g_document.undo_suppressed = 0;
            break;
        case Op::undo: g_document.undo(); break;
        case Op::redo: g_document.redo(); break;
        }
        EXPECT_EQ(static_cast<int32_t>(g_document.snapshots.size()), s.images);
        EXPECT_EQ(g_document.snapshot_index, s.position);
        EXPECT_EQ(g_objects.size(), s.objects);
        EXPECT_EQ(g_modified, s.modified);
        EXPECT_EQ(undo_icon, s.undo_icon);
        EXPECT_EQ(redo_icon, s.redo_icon);
        // refresh_after_load() sets the flag to 1 for the length of the hook and must put the kept
        // value back. If it stayed at 1, every later edit row would record nothing.
        EXPECT_EQ(g_document.undo_suppressed, 0);
    }
    // Shows that the refresh hook did run. Without this, the rows would also pass if the hook, and
    // the push it tries, were never called.
    EXPECT_GT(refreshes, 0);
}

} // namespace
} // namespace kv
