// The picture page: turns, mirrors, source radios, natural size, transparency, the field
// binding, unreadable files; the picture library's thumbnails and import.
#include "panels/picture_page.h"
#include "panels/testing/panel_host.h"
#include "panels/widgets.h"
#include "designer/designer_state.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/testing/dib_bytes.h"
#include "platform/text/shell_services.h"
#include "platform/ui/qt_test_env.h"
#include "render/picture.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::panels {
namespace {

// A value-returning function cannot use ASSERT, so a missing control is reported with its name
// here, before a caller dereferences the null pointer.
template <typename T>
T* find(const char* name)
{
    T* c = ctl<T>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

void click(const char* name) { find<QAbstractButton>(name)->click(); }
// QComboBox emits activated for a user's pick, not for setCurrentIndex, so the signal is sent by
// hand after the index is set. Choosing the current index again still sends it, which the tests
// that apply an unchanged page rely on.
void choose(const char* combo, int item)
{
    auto* c = find<QComboBox>(combo);
    c->setCurrentIndex(item);
    emit c->activated(item);
}

// PNG is lossless, so a pixel read back later can be compared with the exact fill colour.
QByteArray png_bytes(int w, int h, QColor colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

class PicturePage : public ::testing::Test {
protected:
    // The temporary folder stands as the program folder, and the library test builds its "Picture
    // Library" below it. The lambda holds this, so it is usable only while the fixture lives.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        shell_services().program_folder = [this] { return dir.path().toStdString(); };
        wide_png = write("wide.png", png_bytes(200, 100, Qt::red));
        tall_png = write("tall.png", png_bytes(40, 80, Qt::blue));
    }
    // The QFile is closed when it goes out of scope, so the bytes are on disk before the returned
    // full path is used.
    std::string write(const char* name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName().toStdString();
    }
    // Selects a picture object of 2000 by 1000 label units showing the 200 by 100 pixel file. The
    // path is filled in for an embedded picture too, so that a test can switch it to linked.
    // Counts are reset last, so that a test sees what its own steps record. The result is the
    // object's index in g_objects.
    int32_t select_picture(int32_t source = PIC_EMBEDDED)
    {
        LabelObject o;
        o.name = "图片";
        o.shape.kind = OBJ_PICTURE;
        o.shape.corners = {PointF{1000, 1000}, PointF{3000, 2000}};
        PictureProps& p = o.shape.picture;
        p.source = source;
        p.path = wide_png;
        p.image = render::load_picture_file(wide_png);
        p.transparent_colour = static_cast<int32_t>(0xFF000000u);
        const int32_t i = host.select(o);
        host.reset_counts();
        return i;
    }
    PictureProps& picture(int32_t i) { return g_objects[i].shape.picture; }
    QTemporaryDir dir;
    std::string wide_png, tall_png;
    testing::PanelHost host;
};

// Starts 2000 wide and 1000 high. Angles are kept as 0, 90, 180 and -90, so a third clockwise turn
// gives -90 and not 270. Four turns must restore the corners exactly, so no rounding may build up.
TEST_F(PicturePage, TurnsAndMirrorsFollowTheirCycleAndSwapTheExtent)
{
    const int32_t i = select_picture();
    const std::array<PointF, 2> start = g_objects[i].shape.corners;
    for (int direction : {1, 2}) {
        SCOPED_TRACE(direction);
        const std::vector<int> expected = direction == 1 ? std::vector<int>{90, 180, -90, 0} : std::vector<int>{-90, 180, 90, 0};
        for (int turn = 0; turn < 4; ++turn) {
            PictureChange c;
            c.rotate = direction;
            ASSERT_TRUE(apply_picture_properties(c));
            EXPECT_EQ(picture(i).rotation, expected[static_cast<std::size_t>(turn)]);
            const auto& k = g_objects[i].shape.corners;
            // The first and third turns leave the box on its side, 1000 wide; the second and
            // fourth give 2000 again. The absolute value leaves open which corner has the larger
            // x.
            EXPECT_FLOAT_EQ(std::abs(k[1].x - k[0].x), turn % 2 == 0 ? 1000.0f : 2000.0f);
        }
        EXPECT_EQ(g_objects[i].shape.corners, start);
    }
    // A mirror is a toggle: applying the same one twice clears its flag again.
    for (int m : {1, 2}) {
        PictureChange c;
        c.mirror = m;
        apply_picture_properties(c);
        apply_picture_properties(c);
    }
    EXPECT_FALSE(picture(i).mirror_horizontal);
    EXPECT_FALSE(picture(i).mirror_vertical);
    // One snapshot per applied change: two directions of four turns make 8, two mirrors applied
    // twice make 4.
    EXPECT_EQ(host.snapshots, 12);
}

TEST_F(PicturePage, SourceRadiosNaturalSizeTransparencyAndAspect)
{
    const int32_t i = select_picture();
    // Linked: the image is loaded again from the stored path, which the box shows.
    picture(i).image.clear();
    // The image was emptied beforehand, so bytes found afterwards can only come from loading the
    // file.
    click("图片链接单选框");
    EXPECT_EQ(picture(i).source, PIC_LINKED);
    EXPECT_EQ(find<QLineEdit>("图片路径")->text().toStdString(), wide_png);
    EXPECT_FALSE(picture(i).image.empty());
    click("图片嵌入单选框");
    EXPECT_EQ(picture(i).source, PIC_EMBEDDED);
    EXPECT_EQ(find<QLineEdit>("图片路径")->text(), "");

    // The first corner stays at 1000, 1000 and the second moves: 200 pixels across and 100 down,
    // each converted with its own axis function.
    click("图片恢复实际尺寸按钮");
    const auto& k = g_objects[i].shape.corners;
    EXPECT_FLOAT_EQ(k[0].x, 1000);
    EXPECT_FLOAT_EQ(k[1].x, 1000 + gdi::pixels_to_label_x(200));
    EXPECT_FLOAT_EQ(k[1].y, 1000 + gdi::pixels_to_label_y(100));

    // Black is stored as a colour that is not "none"; unticking stores none.
    find<ColourButton>("图片透明色器")->set_colour(0);
    // The button holds black, 0, when the box is ticked. It is stored as 0x01000000, and picking
    // black through the button must give the same value.
    click("图片透明色选择框");
    EXPECT_EQ(picture(i).transparent_colour, 0x01000000);
    find<ColourButton>("图片透明色器")->choose(0);
    EXPECT_EQ(picture(i).transparent_colour, 0x01000000);
    click("图片透明色选择框");
    EXPECT_EQ(picture(i).transparent_colour, static_cast<int32_t>(0xFF000000u));
    click("图片锁定比例选择框");
    EXPECT_TRUE(picture(i).keep_aspect);
}

TEST_F(PicturePage, AFileThatGivesNoPictureKeepsTheOldOneAndSaysSo)
{
    const int32_t i = select_picture();
    const PictureProps before = picture(i);
    // A PNG begins with an 8-byte signature and a 25-byte header chunk, 33 bytes in all. Cutting
    // at 30 leaves a valid signature with an incomplete header.
    const std::string truncated = write("cut.png", png_bytes(50, 50, Qt::green).left(30));
    // The suffix says PNG but the content does not, so the content has to decide.
    const std::string text = write("notes.png", "not a picture at all");
    for (const std::string& path : {dir.filePath("missing.png").toStdString(), truncated, text}) {
        SCOPED_TRACE(path);
        // Reset for each path, so that exactly one message is expected every time.
        host.reset_counts();
        PictureChange c;
        c.new_path = path;
        EXPECT_FALSE(apply_picture_properties(c));
        EXPECT_TRUE(picture(i) == before);
        EXPECT_EQ(host.snapshots, 0);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_NE(host.messages[0].find(path), std::string::npos);
    }
    // Linking to a stored path that names no picture is refused and shown so.
    picture(i).path = dir.filePath("gone.png").toStdString();
    const PictureProps embedded = picture(i);
    host.reset_counts();
    click("图片链接单选框");
    EXPECT_TRUE(picture(i) == embedded);
    // The click had moved the choice to linked; after the refusal the page must show the record's
    // source again.
    EXPECT_TRUE(find<QAbstractButton>("图片嵌入单选框")->isChecked());
    EXPECT_EQ(host.messages.size(), 1u);
    PictureChange good;
    good.new_path = tall_png;
    EXPECT_TRUE(apply_picture_properties(good));
    // The size is 40 by 80, that of the new file and not 200 by 100, so the image bytes were
    // replaced and not just the path.
    float w = 0, h = 0;
    picture_size_from_bytes(picture(i).image, w, h);
    EXPECT_EQ(w, 40.0f);
    EXPECT_EQ(h, 80.0f);
}

// A file past what is drawn of a picture keeps the picture there is, and the refusal
// says why: which object, which bound, which file, as the print and the open label say.
TEST_F(PicturePage, AFilePastThePictureBoundKeepsTheOldOneAndNamesTheBound)
{
    const int32_t i = select_picture();
    const PictureProps before = picture(i);
    // A row of 4736 pixels at 3 bytes is 14208 bytes, a multiple of four, so BMP row padding adds
    // nothing. The bound divided by the row size, rounded down, plus one row puts the pixel data
    // alone past the bound. With 64 * 1024 * 1024 bytes that is 4723 + 1 rows, or 67118592 bytes.
    const std::string big =
        write("big.bmp", QByteArray::fromStdString(gdi::testing::black_bmp(
                             4736, static_cast<std::uint32_t>(render::kMaxPictureFileBytes / (4736 * 3)) + 1)));
    host.reset_counts();
    PictureChange c;
    c.new_path = big;
    EXPECT_FALSE(apply_picture_properties(c));
    EXPECT_TRUE(picture(i) == before);
    // Comparing the whole list checks the wording and also that there is a single message.
    EXPECT_EQ(host.messages, std::vector<std::string>{"图形“图片”的图片太大，无法绘制（超过 64 MB）：" + big});
}

TEST_F(PicturePage, FieldBindingTakesTheSourcesPositionAndNoSourceShowsTheOwnImage)
{
    LabelObject source;
    source.name = "源";
    source.shape.kind = OBJ_DATA_SOURCE;
    source.shape.data_source.kind = SRC_TEXT;
    source.shape.data_source.field_names = {"路径", "名称"};
    g_objects.push_back(source);
    // The source is pushed straight into g_objects, so its name is added to the combo by hand. It
    // lands in row 1; row 0 stands for no source.
    find<QComboBox>("图片_数据源组合框")->addItem(QString::fromUtf8("源"));
    const int32_t i = select_picture();
    // The radio alone binds nothing: the picture stays embedded until a source and a field are
    // chosen.
    click("图片数据库单选框");
    EXPECT_EQ(picture(i).source, PIC_EMBEDDED);
    choose("图片_数据源组合框", 1);
    choose("图片_字段组合框", 1);
    EXPECT_EQ(picture(i).source, PIC_FIELD);
    EXPECT_EQ(picture(i).field_name, "名称");
    // Row 1 of the field combo is the second field, and a text source counts positions from 1, so
    // 2 is stored.
    EXPECT_EQ(picture(i).field_position, 2);
    // Loaded again and applied unchanged: nothing is recorded.
    load_properties_to_panel(OBJ_PICTURE);
    host.reset_counts();
    choose("图片_字段组合框", find<QComboBox>("图片_字段组合框")->currentIndex());
    EXPECT_EQ(host.snapshots, 0);
    // Dropping the source clears its name and returns to the embedded image, while the old field
    // position stays in the record.
    choose("图片_数据源组合框", 0);
    EXPECT_TRUE(picture(i).source_name.empty());
    EXPECT_EQ(picture(i).source, PIC_EMBEDDED);
    EXPECT_EQ(picture(i).field_position, 2);
}

// An SQLite source's positions count from 0: its first column binds like any other.
TEST_F(PicturePage, TheFirstColumnOfAnSqliteSourceBindsAtPositionZero)
{
    LabelObject source;
    source.name = "库";
    source.shape.kind = OBJ_DATA_SOURCE;
    source.shape.data_source.kind = SRC_SQLITE;
    source.shape.data_source.field_names = {"路径", "名称"};
    // Runs parallel to field_names: row 0 stands for position 0 and row 1 for position 3, so a
    // position cannot be worked out from the row.
    source.shape.data_source.sqlite.field_indexes = {0, 3};
    g_objects.push_back(source);
    find<QComboBox>("图片_数据源组合框")->addItem(QString::fromUtf8("库"));
    const int32_t i = select_picture();
    click("图片数据库单选框");
    choose("图片_数据源组合框", 1);
    // Reset after the source is chosen, so the one snapshot expected below belongs to the field
    // choice.
    host.reset_counts();
    choose("图片_字段组合框", 0);
    EXPECT_EQ(picture(i).source, PIC_FIELD);
    EXPECT_EQ(picture(i).source_name, "库");
    EXPECT_EQ(picture(i).field_name, "路径");
    EXPECT_EQ(picture(i).field_position, 0);
    EXPECT_EQ(host.snapshots, 1);
    choose("图片_字段组合框", 1);
    EXPECT_EQ(picture(i).field_position, 3);
}

TEST_F(PicturePage, EachSourceLoadedAndAppliedUnchangedKeepsTheRecordAndRecordsNothing)
{
    LabelObject source;
    source.name = "源";
    source.shape.kind = OBJ_DATA_SOURCE;
    source.shape.data_source.kind = SRC_TEXT;
    source.shape.data_source.field_names = {"路径"};
    g_objects.push_back(source);
    find<QComboBox>("图片_数据源组合框")->addItem(QString::fromUtf8("源"));
    for (int32_t kind : {PIC_LINKED, PIC_EMBEDDED, PIC_FIELD}) {
        SCOPED_TRACE(kind);
        const int32_t i = select_picture(kind);
        if (kind == PIC_FIELD) {
            picture(i).source_name = "源";
            picture(i).field_name = "路径";
            picture(i).field_position = 1;
        }
        picture(i).transparent_colour = 0x00FF00;
        picture(i).keep_aspect = true;
        // The record was edited directly, so the page is loaded again; otherwise its controls
        // would write back older values.
        load_properties_to_panel(OBJ_PICTURE);
        host.reset_counts();
        const PictureProps loaded = picture(i);
        // Clicks the radio that already matches the record, which runs its handler without
        // changing the source.
        click(kind == PIC_LINKED ? "图片链接单选框" : kind == PIC_EMBEDDED ? "图片嵌入单选框" : "图片数据库单选框");
        if (kind == PIC_FIELD)
            choose("图片_字段组合框", find<QComboBox>("图片_字段组合框")->currentIndex());
        find<ColourButton>("图片透明色器")->choose(find<ColourButton>("图片透明色器")->colour());
        PictureChange c;
        c.keep_aspect = find<QAbstractButton>("图片锁定比例选择框")->isChecked();
        apply_picture_properties(c);
        EXPECT_TRUE(picture(i) == loaded);
        EXPECT_EQ(host.snapshots, 0);
    }
}

// The lock must hold on both routes, the direct call with several changes at once and the page's
// own controls. The whole object is compared, so moved corners would show as well.
TEST_F(PicturePage, APasswordLockedPictureTakesNoChange)
{
    const int32_t i = select_picture();
    g_objects[i].is_locked = true;
    g_objects[i].lock_password = "hash";
    const LabelObject before = g_objects[i];
    PictureChange c;
    c.rotate = 1;
    c.mirror = 1;
    c.new_path = tall_png;
    c.actual_size = true;
    EXPECT_FALSE(apply_picture_properties(c));
    click("图片链接单选框");
    click("图片锁定比例选择框");
    EXPECT_TRUE(g_objects[i] == before);
    EXPECT_EQ(host.snapshots, 0);
}

TEST_F(PicturePage, TheLibraryListsEveryFileAndImportsTheChosenPicture)
{
    const QDir library(dir.filePath("Picture Library/Logos"));
    ASSERT_TRUE(QDir().mkpath(library.path()));
    auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(library.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put("a_plain.png", png_bytes(30, 60, Qt::blue));
    // A damaged container: a length that runs far past its end.
    put("b_damaged.kvm", QByteArray("\x10\x00\x00\x00KVM\xff\xff\xff\x7f", 12));
    // Plain text is listed too, so the count below is three. The a, b and c prefixes fix the
    // expected order.
    put("c_notes.txt", "text");
    auto* folders = find<QComboBox>("图片库目录组合框");
    auto* list = find<QListWidget>("缩略图列表框");
    folders->addItem("Logos");  // the first folder added is chosen, and listed
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "a_plain.png");
    EXPECT_EQ(list->item(1)->text(), "b_damaged.kvm");
    const QImage thumb = list->item(0)->icon().pixmap(PICTURE_THUMBNAIL_SIZE, PICTURE_THUMBNAIL_SIZE).toImage();
    // Pixel 29, 29 is the middle of the 58-pixel thumbnail, so the check does not depend on how
    // far the narrow picture reaches to the sides.
    EXPECT_EQ(thumb.pixelColor(29, 29), QColor(Qt::blue));
    const QImage blank = list->item(1)->icon().pixmap(PICTURE_THUMBNAIL_SIZE, PICTURE_THUMBNAIL_SIZE).toImage();
    // The empty thumbnail is a white image, not a missing icon.
    EXPECT_EQ(blank.pixelColor(29, 29), QColor(Qt::white));

    // No label open: a double click does nothing.
    list->setCurrentRow(0);
    g_document_open = false;
    // The signal is emitted directly, so the handler itself has to notice that no label is open.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(g_objects.size(), 0);
    g_document_open = true;
    EXPECT_EQ(selected_library_file(), "Logos/a_plain.png");
    click("打开图形文件按钮");
    ASSERT_EQ(g_objects.size(), 1);
    // g_objects counts from 1, so the only object is at index 1.
    EXPECT_EQ(g_objects[1].shape.kind, OBJ_PICTURE);
    EXPECT_EQ(g_objects[1].shape.picture.source, PIC_EMBEDDED);
    float w = 0, h = 0;
    // The full 30 by 60 pixels show that the file itself was embedded, not its thumbnail.
    picture_size_from_bytes(g_objects[1].shape.picture.image, w, h);
    EXPECT_EQ(w, 30.0f);
    EXPECT_EQ(h, 60.0f);
}

} // namespace
} // namespace kv::panels
