/*
 * Drives files dragged over the bar's icons through BarFileDrop, from the target under the pointer
 * to the delivery in the Dock's store. Harness joins a real strip, hover and drop table to a
 * recording store and a hand-driven scheduler. A proposal passes its hover through panelHover to
 * the strip's cells, while a drop is first checked, then queued as a read, and reaches the store
 * only when a test advances the scheduler. Tests therefore call perform, then advance(0), then
 * look at the recorded calls and traces. Choices made while hovering last as long as the drag's
 * sequence number stays the same.
 */
#include "VeskaDock/bar/BarFileDrop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <QTemporaryDir>

#include "Platform/ManualScheduler.h"
#include "Platform/ReportedFailures.h"
#include "VeskaDock/bar/BarDropWiring.h"
#include "VeskaDock/store/DockDropState.h"
#include "VeskaDockApp/strip/StripTestSupport.h"
#include "ZavoRovu/fileops/FileSystem.h"

namespace veskadock {
namespace {

using namespace testing;
using zavorovu::FolderDropOperation;
using zavorovu::ItemKind;
using Action = DockDropPreview::Action;

// Bits of the mask a drag source offers: copyOp | moveOp is 3 and means that either will do.
constexpr unsigned copyOp = 1, moveOp = 2, linkOp = 4;

// The Dock's drop store as the bar's file targets see it: what it was handed, in order.
class RecordingDropStore final : public DockDropStore {
public:
    // One delivery as the store received it. For a pin, before is the item after the gap, or none
    // at the end; for a give, it is the item that receives the files.
    struct Call {
        std::string what;  // pin, give
        std::vector<std::string> paths;
        std::optional<zavorovu::Uuid> before;
        FolderDropOperation operation = FolderDropOperation::move;
        bool automatic = false;
    };

    const zavorovu::AppConfig& config() const override { return configuration; }
    bool fileOperationsClosing() const override { return false; }
    bool displayAllowed(const zavorovu::DockConfig&) const override { return true; }
    std::optional<DropEditSession> editSession() const override { return std::nullopt; }
    // Read from the field on each call, so a test that changes revision between the drop and the
    // read makes the ticket fall.
    zavorovu::Uuid editRevision() const override { return revision; }
    // Three answers: an empty string for the file manager, the entry's path for an application,
    // and nullopt for an item that is no application. Callers have to tell the empty string from
    // nullopt.
    std::optional<std::string> application(const zavorovu::DockItem& item) const override {
        if (item.kind == ItemKind::finder) return std::string();
        if (item.kind == ItemKind::app) return item.target;
        return std::nullopt;
    }
    // Matches the target that Harness gives item 5; another folder path would count as a plain
    // file here.
    bool isDirectory(const std::string& path) const override { return path == "/home/u/Folder"; }
    void explainLockedDock(const zavorovu::Uuid&) override { ++explained; }
    void explainMissingFiles(const DockDropTicket&) override { ++missing; }
    void moveItem(const zavorovu::Uuid&, const zavorovu::Uuid&, const std::optional<zavorovu::Uuid>&) override {}
    void reorderDock(const zavorovu::Uuid&, const zavorovu::Uuid&) override {}
    // The call is recorded before the answer is chosen, so a refused delivery still appears in
    // calls.
    bool deliverFiles(const std::vector<std::string>& paths, const DockDropTicket& ticket) override {
        calls.push_back(
            {ticket.pin ? "pin" : "give", paths, ticket.before, ticket.operation, ticket.automaticOperation});
        // A pin that leaves the Dock as it was was not taken.
        return ticket.pin ? addChanges : takesGiven;
    }
    const Trace& trace() const override { return observer; }
    DockDropState* dropTable() override { return table; }

    zavorovu::AppConfig configuration;
    // Not owned: it points at the Harness's table and is null until the Harness constructor sets
    // it.
    DockDropState* table = nullptr;
    zavorovu::Uuid revision;
    std::vector<Call> calls;
    // The answer to pins; takesGiven below answers every other delivery.
    bool addChanges = true;
    bool takesGiven = true;
    int explained = 0;
    int missing = 0;
    Trace observer;
};

// A bottom Dock of six icons, 48 points each from x = 0: the file manager, an
// application, a divider, a file, a folder and the Trash.
struct Harness {
    // The drop is built on *strip, so strip is declared first and destroyed after it.
    std::unique_ptr<StripModel> strip;
    std::unique_ptr<BarFileDrop> drop;
    DockStripInput input;
    DockDropState table;
    RecordingDropStore store;
    // Queued work waits here until a test calls advance, which lets a test look at the state
    // between a drop and its read.
    platform::ManualScheduler scheduler{platform::failTestOnReport()};
    DockFileDropHover panelHover;
    std::shared_ptr<DockDropEnvironment> environment;
    // The hooks read these switches through this at the moment they are called, so a test can
    // change them after construction. For the same reason a Harness has to stay at its address.
    bool sameVolume = true;
    bool opens = true;
    int opensAsked = 0;
    // Paths the exists hook confirms. A path left out, such as /home/u/gone.txt, plays a file
    // deleted during the drag.
    std::set<std::string> existing{"/home/u/a.txt",   "/home/u/b.txt", "/apps/x.desktop", "/apps/y.desktop",
                                   "/apps/z.desktop", "/media/usb",    "/media/disk"};
    // True marks a volume that can be ejected, false one that stays; a path not listed is no
    // volume at all.
    std::map<std::string, bool> roots{{"/media/usb", true}, {"/media/disk", false}};
    // Every call of the alias cursor hook in order, so a repeated or needless call shows up as an
    // extra entry.
    std::vector<bool> cursor;
    int entered = 0, left = 0;
    std::vector<std::map<std::string, std::string>> traces;

    Harness() {
        // The order in this constructor matters: the table goes to the store first, the strip and
        // input must exist before update() reads them, and the environment must be made before a
        // hook builds a drop from it.
        store.table = &table;
        StripHooks hooks;
        hooks.hasWindow = [] { return true; };
        strip = std::make_unique<StripModel>(std::move(hooks));
        std::vector<DockRenderedItem> items{stripEntry(1, ItemKind::finder),  stripEntry(2, ItemKind::app),
                                            stripEntry(3, ItemKind::divider), stripEntry(4, ItemKind::file),
                                            stripEntry(5, ItemKind::folder),  stripEntry(6, ItemKind::trash)};
        // Index 4 is item 5, since the entries are numbered from 1.
        items[4].item.target = "/home/u/Folder";
        input = stripInput(items);
        // The dock's own item list has to match the strip's entries, as both describe the same
        // icons. The store then gets a copy of the dock, so a later change to input does not reach
        // the store's configuration.
        for (const auto& entry : input.items) input.dock.items.push_back(entry.item);
        store.configuration.docks.push_back(input.dock);
        update();
        environment = std::make_shared<DockDropEnvironment>(
            DockDropEnvironment{store, scheduler, false, {}, &panelHover, {}, {}, {}});
        // Carries each hover change into the strip, which is where the tests read dropDimmed,
        // dropEjecting and fileDragInsertion.
        panelHover.onChange([this](const std::optional<DockFileDropHover::Target>& target) {
            strip->applyFileDropHover(stripHover(target));
        });
        // Any event but a drop commit fails the test at once; the fields are kept in order, so the
        // size of traces tells how many outcomes were reported.
        store.observer = [this](const std::string& event, const std::map<std::string, std::string>& fields) {
            EXPECT_EQ(event, "drop-target-commit");
            traces.push_back(fields);
        };

        BarFileDrop::Hooks b;
        b.ready = [] { return true; };
        // Makes a new ItemDrop for each call, but all of them share one environment and with it
        // the store, scheduler and hover.
        b.dockDrop = [this]() -> std::optional<ItemDrop> {
            ItemDrop zone(environment, input.dock.id);
            zone.drawnItem = [] { return std::nullopt; };
            return zone;
        };
        // Six icons of 48 give the width of 288. The area ends at y = 48, so a pointer at y 60 or
        // 80 is outside it.
        b.dockArea = [] { return std::optional(zavorovu::Rect{0, 0, 288, 48}); };
        b.sameVolume = [this](const std::vector<std::string>&, const std::string&) { return sameVolume; };
        // Counts the questions as well as answering them, because how often an application is
        // asked is itself under test.
        b.opens = [this](const zavorovu::DockItem&, const std::vector<std::string>&) {
            ++opensAsked;
            return opens;
        };
        // Nullopt and false differ: the first says the path is an ordinary file, the second that
        // it is a volume which cannot be ejected.
        b.volumeRoot = [this](const std::string& path) -> std::optional<bool> {
            const auto found = roots.find(path);
            if (found == roots.end()) return std::nullopt;
            return found->second;
        };
        b.exists = [this](const std::string& path) { return existing.count(path) != 0; };
        b.aliasCursor = [this](bool on) { cursor.push_back(on); };
        b.entered = [this] { ++entered; };
        b.left = [this] { ++left; };
        drop = std::make_unique<BarFileDrop>(*strip, std::move(b));
    }

    // Has to be called again after any change to input, or the strip goes on showing the old
    // entries.
    void update() {
        strip->update(contents(input), restingPose(input));
        strip->directPresentation = true;
        strip->presentedScreenFrame = zavorovu::Rect{0, 0, 288, 48};
        // Geometry is written after the strip has taken the new contents, so it lands on the cells
        // that exist now. Cell i covers x from 48 * i to 48 * i + 48; item 5, at i = 4, covers 192
        // to 240.
        for (std::size_t i = 0; i < strip->cells().size(); ++i) {
            strip->cells()[i]->presentedRect = {48.0 * double(i), 0, 48, 48};
            strip->cells()[i]->calibratedRect = {0, 0, 48, 48};
            strip->cells()[i]->baseSize = {48, 48};
        }
    }
    // Counts from 1 like the item numbers. There is no range check, and 0 would wrap to a huge
    // index, although gapOwner accepts 0.
    StripCell& cell(int n) { return *strip->cells()[static_cast<std::size_t>(n - 1)]; }
    std::string owner(int n) { return strip->dropOwner(cell(n)); }
    // The owner of the gap before item n (0: at the end).
    std::string gapOwner(int n) {
        // A gap's key names no item, only the one it lies before, so it differs from the key of
        // that item itself.
        return dropOwnerKey(input.dock.id, std::nullopt, n ? std::optional(numbered(n)) : std::nullopt);
    }
    // The centre of icon n.
    static zavorovu::Point at(int n) { return {48.0 * (n - 1) + 24, 24}; }
};

// The sequence tells drags apart. Calls that leave it at 1 belong to one drag and share its
// remembered answers; a test passes another number to begin a new drag.
BarFileDrag files(std::vector<std::string> paths, std::uint64_t sequence = 1) {
    BarFileDrag drag;
    drag.paths = std::move(paths);
    drag.sequence = sequence;
    return drag;
}

const std::vector<std::string> document{"/home/u/a.txt"};
const std::vector<std::string> apps{"/apps/x.desktop", "/apps/y.desktop", "/apps/z.desktop"};

// The pointer and the kind of files together decide the target. At x = 60 the pointer is in the
// left half of icon 2 (48 to 96), so applications are pinned in the gap before item 2, while a
// document at the centre of the same icon, x = 72, is opened by it. Over the divider, files go
// into the gap before item 4.
TEST(BarFileDrop, TargetsUnderThePointer) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        zavorovu::Point point;
        // The first flag is Option, the second Command; with both, an application is made to open
        // files it would decline.
        DragModifiers modifiers;
        std::function<void(Harness&)> set;
        std::optional<Action> action;  // none: no target
        bool gap = false;
        int owner = 0;  // the item whose key owns the target, or that the gap lies before
        // Set for a target that is taken only so that its refusal can be explained.
        bool locked = false;
    } cases[] = {
        {"document on the application", document, Harness::at(2), {}, {}, Action::open, false, 2},
        {"unopened document", document, Harness::at(2), {}, [](Harness& h) { h.opens = false; }, std::nullopt},
        {"forced document",
         document,
         Harness::at(2),
         {true, true},
         [](Harness& h) { h.opens = false; },
         Action::open,
         false,
         2},
        {"applications over an application", apps, {60, 24}, {}, {}, Action::pin, true, 2},
        {"files over the divider", document, Harness::at(3), {}, {}, Action::pin, true, 4},
        {"a file on a file item: taken to be refused", document, Harness::at(4), {}, {}, Action::copy, false, 4, true},
        {"same volume folder", document, Harness::at(5), {}, {}, Action::move, false, 5},
        {"other volume folder",
         document,
         Harness::at(5),
         {},
         [](Harness& h) { h.sameVolume = false; },
         Action::copy,
         false,
         5},
        {"Option on a folder", document, Harness::at(5), {true, false}, {}, Action::copy, false, 5},
        {"Command on a folder",
         document,
         Harness::at(5),
         {false, true},
         [](Harness& h) { h.sameVolume = false; },
         Action::move,
         false,
         5},
        {"Option and Command on a folder", document, Harness::at(5), {true, true}, {}, Action::alias, false, 5},
        {"files on the Trash", document, Harness::at(6), {}, {}, Action::trash, false, 6},
        {"an ejectable volume on the Trash", {"/media/usb"}, Harness::at(6), {}, {}, Action::eject, false, 6},
        {"a volume that stays", {"/media/disk"}, Harness::at(6), {}, {}, std::nullopt},
        {"volumes and files", {"/media/usb", "/home/u/a.txt"}, Harness::at(6), {}, {}, std::nullopt},
        {"outside the Dock's area", document, {24, 60}, {}, {}, std::nullopt},
        {"no files", {}, Harness::at(5), {}, {}, std::nullopt},
        {"hidden strip",
         document,
         Harness::at(5),
         {},
         [](Harness& h) {
             // Changing the input alone is not enough; the strip learns that it is hidden through
             // update().
             h.input.visible = false;
             h.update();
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        // A new Harness for each case, as remembered answers and switches from one would colour
        // the next.
        Harness h;
        if (c.set) c.set(h);
        auto drag = files(c.paths);
        const auto target = h.drop->target(drag, c.point, c.modifiers, false);
        // An assertion and not an expectation, since the lines below dereference both optionals.
        ASSERT_EQ(target.has_value(), c.action.has_value()) << c.name;
        if (!target) continue;
        EXPECT_EQ(target->preview.action, *c.action) << c.name;
        EXPECT_EQ(target->gap.has_value(), c.gap) << c.name;
        EXPECT_EQ(target->drop.insertion, c.gap) << c.name;
        // The same field serves both sorts of target: with insertion set it is the item after the
        // gap, otherwise the item dropped on. That is why the owner keys are compared as well.
        EXPECT_EQ(target->drop.before, numbered(c.owner)) << c.name;
        EXPECT_EQ(target->drop.owner(), c.gap ? h.gapOwner(c.owner) : h.owner(c.owner)) << c.name;
        EXPECT_EQ(target->locked, c.locked) << c.name;
    }
}

// Files dragged over an item that takes none (a file item here) are taken, so that the
// drop comes: it shows no hover, and on the drop the Dock refuses it and explains why,
// handing the files nowhere.
TEST(BarFileDrop, ADropOnAnItemThatTakesNoFilesIsTakenOnlyToBeExplained) {
    Harness h;
    // The refused target still answers with something the source allows: copy from copy and move,
    // link from link alone, and none when the mask is empty.
    EXPECT_EQ(h.drop->propose(files(document), Harness::at(4), {}, copyOp | moveOp), DragOperation::copy);
    EXPECT_FALSE(h.panelHover.target()) << "nothing darkens";
    EXPECT_EQ(h.drop->propose(files(document), Harness::at(4), {}, linkOp), DragOperation::link);
    EXPECT_EQ(h.drop->propose(files(document), Harness::at(4), {}, 0), DragOperation::none);
    EXPECT_EQ(h.store.explained, 0) << "nothing explained while hovering";
    // Perform returns false, yet the explanation is still due, so the count is read after the
    // scheduler has run.
    EXPECT_FALSE(h.drop->perform(files(document), Harness::at(4), {}, copyOp | moveOp));
    h.scheduler.advance(0);
    EXPECT_EQ(h.store.explained, 1);
    EXPECT_TRUE(h.store.calls.empty());
}

// The action is matched against what the source allows. For a move, a source that is not the file
// manager must offer move, or it gets none; the file manager may fall back, so copy | generic
// gives generic and copy alone gives copy. Link alone opens a document only when forced, and an
// alias needs a folder as its target.
TEST(BarFileDrop, OfferedOperations) {
    constexpr unsigned genericOp = static_cast<unsigned>(DragOperation::generic);
    constexpr unsigned removeOp = static_cast<unsigned>(DragOperation::remove);
    struct Case {
        Action action;
        bool folder;
        unsigned allowed;
        // Forced means the open was demanded by modifier keys; finder means the drag comes from
        // the file manager.
        bool forced, finder;
        DragOperation offered;
    } cases[] = {
        // A pin copies, as the drop onto the Dock says: the source keeps its files.
        {Action::pin, false, copyOp | moveOp | linkOp, false, false, DragOperation::copy},
        {Action::pin, false, linkOp, false, false, DragOperation::none},
        {Action::pin, false, copyOp, false, false, DragOperation::copy},
        {Action::pin, false, copyOp | genericOp, false, true, DragOperation::generic},
        {Action::pin, false, copyOp | genericOp, false, false, DragOperation::copy},
        {Action::open, false, copyOp | linkOp, false, false, DragOperation::copy},
        {Action::open, false, linkOp, true, false, DragOperation::link},
        {Action::open, false, linkOp, false, false, DragOperation::none},
        {Action::copy, true, moveOp, false, false, DragOperation::none},
        {Action::copy, true, copyOp | genericOp, false, true, DragOperation::copy},
        {Action::move, true, moveOp | copyOp, false, false, DragOperation::move},
        {Action::move, true, copyOp | genericOp, false, true, DragOperation::generic},
        {Action::move, true, copyOp | genericOp | moveOp, false, true, DragOperation::move},
        {Action::move, true, copyOp, false, true, DragOperation::copy},
        {Action::move, true, copyOp, false, false, DragOperation::none},
        {Action::alias, true, copyOp, false, false, DragOperation::none},
        {Action::alias, true, copyOp, false, true, DragOperation::copy},
        {Action::alias, true, copyOp | genericOp, false, true, DragOperation::generic},
        {Action::alias, true, copyOp | linkOp, false, true, DragOperation::link},
        {Action::alias, true, linkOp, false, false, DragOperation::link},
        {Action::alias, false, copyOp, false, true, DragOperation::none},
        {Action::trash, false, moveOp, false, false, DragOperation::move},
        {Action::trash, false, removeOp, false, false, DragOperation::remove},
        {Action::trash, false, genericOp | removeOp, false, false, DragOperation::generic},
        {Action::trash, false, copyOp | linkOp, false, true, DragOperation::none},
        {Action::eject, false, moveOp | copyOp, false, false, DragOperation::move},
        {Action::eject, false, linkOp, false, false, DragOperation::none},
        {Action::eject, false, removeOp, false, true, DragOperation::remove},
    };
    // The function is called without a Harness: its result depends on these four arguments alone,
    // so a new rule needs only a new row in the table.
    for (const auto& c : cases)
        EXPECT_EQ(BarFileDrop::offered(DockDropPreview{c.action, c.folder}, c.allowed, c.forced, c.finder), c.offered)
            << int(c.action) << " folder " << c.folder << " mask " << c.allowed << " finder " << c.finder;
}

TEST(BarFileDrop, TheHoverDimsItsOwnerOrShowsTheEjectFaceAndTheGap) {
    Harness h;
    // Every operation is allowed, so each answer below shows the action's own preference and not a
    // limit of the source.
    const auto all = copyOp | moveOp | linkOp;
    EXPECT_EQ(h.drop->enter(files(document), Harness::at(5), {}, all), DragOperation::move);
    EXPECT_EQ(h.entered, 1);
    ASSERT_TRUE(h.drop->hover());
    EXPECT_EQ(h.drop->hover()->owner, h.owner(5));
    EXPECT_TRUE(h.cell(5).dropDimmed);
    EXPECT_FALSE(h.cell(2).dropDimmed);

    // Moving to a new target must undo the old one: the Trash shows its eject face without
    // dimming, and the folder is no longer dimmed.
    EXPECT_EQ(h.drop->propose(files({"/media/usb"}, 2), Harness::at(6), {}, all), DragOperation::move);
    EXPECT_EQ(h.drop->hover()->preview.action, Action::eject);
    EXPECT_TRUE(h.cell(6).dropEjecting);
    EXPECT_FALSE(h.cell(6).dropDimmed);
    EXPECT_FALSE(h.cell(5).dropDimmed);

    // The answer is copy because a drop over the divider is a pin, and the hover's owner becomes
    // the gap's key.
    EXPECT_EQ(h.drop->propose(files(document, 2), Harness::at(3), {}, all), DragOperation::copy);
    EXPECT_EQ(h.drop->hover()->owner, h.gapOwner(4));
    EXPECT_FALSE(h.cell(4).dropDimmed) << "a gap dims nothing";
    EXPECT_FALSE(h.cell(6).dropEjecting);
    EXPECT_TRUE(h.strip->fileDragInsertion);

    // Leaving the area clears the hover and the insertion mark without the drag having ended.
    EXPECT_EQ(h.drop->propose(files(document, 2), {24, 80}, {}, all), DragOperation::none);
    EXPECT_FALSE(h.drop->hover());
    EXPECT_FALSE(h.strip->fileDragInsertion);

    // Sets a hover again, so that end() has something to clear.
    h.drop->propose(files(document, 2), Harness::at(5), {}, all);
    h.drop->end();
    EXPECT_FALSE(h.drop->hover());
    EXPECT_FALSE(h.drop->drag());
    EXPECT_FALSE(h.cell(5).dropDimmed);
    // One call for the whole drag, although the pointer had already been outside the area once.
    EXPECT_EQ(h.left, 1);
}

TEST(BarFileDrop, TheDropUsesTheLastProposalForItsOwner) {
    Harness h;
    const auto all = copyOp | moveOp | linkOp;
    // Option turns the same-volume move into a copy, and this choice is kept for the folder's
    // owner key.
    h.drop->propose(files(document), Harness::at(5), {true, false}, all);
    ASSERT_TRUE(h.drop->folderProposal());
    EXPECT_EQ(h.drop->folderProposal()->second, FolderDropOperation::copy);
    // Option released before the drop.
    EXPECT_TRUE(h.drop->perform(files(document), Harness::at(5), {}, all));
    h.scheduler.advance(0);
    ASSERT_EQ(h.store.calls.size(), 1u);
    EXPECT_EQ(h.store.calls[0].what, "give");
    EXPECT_EQ(h.store.calls[0].before, numbered(5)) << "the folder item receives the files";
    EXPECT_EQ(h.store.calls[0].operation, FolderDropOperation::copy);
    // The operation counts as chosen by the user, not as worked out from the volumes.
    EXPECT_FALSE(h.store.calls[0].automatic);
    // The choice is used up by the drop and must not leak into the next one.
    EXPECT_FALSE(h.drop->folderProposal());

    // A new drag sequence forgets the choice.
    h.drop->propose(files(document, 7), Harness::at(5), {true, false}, all);
    EXPECT_TRUE(h.drop->perform(files(document, 8), Harness::at(5), {}, all));
    h.scheduler.advance(0);
    EXPECT_EQ(h.store.calls.back().operation, FolderDropOperation::move);
}

// Whether the application takes the files is asked once a drag: every motion over its icon
// and the drop get that answer; a new drag sequence asks again.
TEST(BarFileDrop, AnApplicationsAnswerHoldsForTheDrag) {
    Harness h;
    h.opens = false;
    for (int motion = 0; motion < 5; ++motion)
        EXPECT_EQ(h.drop->propose(files(document), Harness::at(2), {}, allDragOperations), DragOperation::none);
    // The application would now accept, but the refusal from the first motion stands: five motions
    // and a drop ask once in all.
    h.opens = true;
    EXPECT_FALSE(h.drop->perform(files(document), Harness::at(2), {}, allDragOperations)) << "the drag's answer holds";
    EXPECT_EQ(h.opensAsked, 1);
    EXPECT_NE(h.drop->propose(files(document, 2), Harness::at(2), {}, allDragOperations), DragOperation::none);
    EXPECT_EQ(h.opensAsked, 2);
}

TEST(BarFileDrop, AForcedOpenIsRememberedForTheDrop) {
    Harness h;
    h.opens = false;
    // The application declines the document, so only the two modifier keys make this a target.
    EXPECT_EQ(h.drop->propose(files(document), Harness::at(2), {true, true}, copyOp | linkOp), DragOperation::copy);
    EXPECT_EQ(h.drop->forcedOwner(), h.owner(2));
    EXPECT_EQ(h.drop->propose(files(document), Harness::at(2), {true, true}, linkOp), DragOperation::link);
    // The keys are up and the source offers only a link, which is accepted for forced opens alone.
    // Success here proves that the drop used the remembered owner.
    EXPECT_TRUE(h.drop->perform(files(document), Harness::at(2), {}, linkOp));
    h.scheduler.advance(0);
    ASSERT_EQ(h.store.calls.size(), 1u);
    EXPECT_EQ(h.store.calls[0].what, "give");
    EXPECT_EQ(h.store.calls[0].before, h.cell(2).entry.item.id);
}

TEST(BarFileDrop, AnAliasOfferedWithoutLinkClaimsTheCursor) {
    Harness h;
    auto finder = files(document);
    finder.finderSource = true;
    // With link offered the source can show an alias by itself, so the hook is not called, not
    // even with false.
    EXPECT_EQ(h.drop->propose(finder, Harness::at(5), {true, true}, copyOp | linkOp), DragOperation::link);
    EXPECT_TRUE(h.cursor.empty());
    // Here the source is told copy while the Dock will make an alias, so the Dock sets the cursor
    // itself.
    EXPECT_EQ(h.drop->propose(finder, Harness::at(5), {true, true}, copyOp), DragOperation::copy);
    EXPECT_EQ(h.cursor, std::vector<bool>{true});
    // Moving on to the application must give the cursor back; the recorded list shows one claim
    // and one release.
    h.drop->propose(finder, Harness::at(2), {}, copyOp);
    EXPECT_EQ(h.cursor, (std::vector<bool>{true, false}));
}

TEST(BarFileDrop, DropsAreCheckedBeforeTheFilesGoAnywhere) {
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        // Whether an outcome is traced; a drag without files ends before there is anything to
        // report.
        bool traced;
        // Whether the user is told of missing files, which is a different refusal from a malformed
        // path.
        bool toldGone;
    } cases[] = {
        {"a file deleted during the drag", {"/home/u/gone.txt"}, true, true},
        {"one of two files deleted", {"/home/u/a.txt", "/home/u/gone.txt"}, true, true},
        {"a relative path", {"home/u/a.txt"}, true, false},
        {"more than 128 files read as none", {}, false, false},
    };
    for (const auto& c : cases) {
        Harness h;
        // The relative path is made to exist, so that its refusal can only come from its form and
        // not from a missing file.
        h.existing.insert("home/u/a.txt");
        // One bad path refuses the whole drop: the file that still exists is not delivered alone.
        EXPECT_FALSE(h.drop->perform(files(c.paths), Harness::at(5), {}, copyOp | moveOp)) << c.name;
        EXPECT_TRUE(h.store.calls.empty()) << c.name;
        EXPECT_EQ(h.store.missing, c.toldGone ? 1 : 0) << c.name;
        // The scheduler has not been advanced, so these refusals are traced by perform itself and
        // not by a later read.
        ASSERT_EQ(h.traces.size(), c.traced ? 1u : 0u) << c.name;
        if (c.traced) {
            EXPECT_EQ(h.traces[0].at("committed"), "false");
        }
    }
    Harness h;
    // One file over the limit of 128, with a path that exists, so the number is the only ground
    // for refusal.
    std::vector<std::string> many(129, "/home/u/a.txt");
    EXPECT_FALSE(h.drop->perform(files(many), Harness::at(5), {}, copyOp | moveOp));
    h.scheduler.advance(0);
    EXPECT_TRUE(h.store.calls.empty());
}

TEST(BarFileDrop, ApplicationsDroppedInAGapArePinnedThere) {
    Harness h;
    // The return value says that the drop was accepted for reading; whether the pin changed the
    // Dock is known only after the scheduler has run.
    EXPECT_TRUE(h.drop->perform(files(apps), {60, 24}, {}, copyOp));
    h.scheduler.advance(0);
    ASSERT_EQ(h.store.calls.size(), 1u);
    EXPECT_EQ(h.store.calls[0].what, "pin");
    EXPECT_EQ(h.store.calls[0].paths, apps);
    EXPECT_EQ(h.store.calls[0].before, numbered(2));  // after the leading file manager
    EXPECT_EQ(h.traces.back().at("before"), numbered(2).text());
    EXPECT_EQ(h.traces.back().at("committed"), "true");

    // The store now reports an unchanged Dock. The source has its answer by then, so perform still
    // returns true and only the trace says false.
    h.store.addChanges = false;
    EXPECT_TRUE(h.drop->perform(files(apps, 2), {60, 24}, {}, copyOp)) << "taken in, to be read";
    h.scheduler.advance(0);
    EXPECT_EQ(h.traces.back().at("committed"), "false") << "an unchanged configuration";
    // A source that offers only a link gets no pin: the Dock copies what it pins.
    EXPECT_FALSE(h.drop->perform(files(apps, 3), {60, 24}, {}, linkOp));
    h.scheduler.advance(0);
    // The two accepted drops; the one offering a link never reached the store.
    EXPECT_EQ(h.store.calls.size(), 2u);
}

TEST(BarFileDrop, FolderTargetsThatCannotTakeTheDrop) {
    Harness h;
    // The folder's path is held in three copies: the store's configuration, the dock in the input
    // and the strip's entry. All are emptied before update(), or the parts would disagree about
    // item 5.
    h.store.configuration.docks[0].items[4].target = "";
    h.input.dock.items[4].target = "";
    h.input.items[4].item.target = "";
    h.update();
    // A folder item without a folder takes nothing; what the delivery says of it is the
    // store's.
    EXPECT_EQ(h.drop->propose(files(document), Harness::at(5), {}, copyOp | moveOp), DragOperation::none);
    EXPECT_FALSE(h.drop->perform(files(document), Harness::at(5), {}, copyOp | moveOp));
    EXPECT_TRUE(h.store.calls.empty());
}

TEST(BarFileDrop, TheDropIntoAFolderCopiesAcrossVolumes) {
    Harness h;
    // No modifier is held, so the volumes alone decide: the same drop on one volume would be a
    // move.
    h.sameVolume = false;
    EXPECT_TRUE(h.drop->perform(files(document), Harness::at(5), {}, copyOp | moveOp));
    h.scheduler.advance(0);
    EXPECT_EQ(h.store.calls.back().operation, FolderDropOperation::copy);
}

// An application opens dropped files of the types its desktop entry lists, or of types
// those are parents of; an entry that is no application opens nothing.
TEST(BarFileDrop, AnApplicationOpensTheTypesItsEntryLists) {
    // These entries are real files read through the system file access, unlike the made-up paths
    // above; the directory is removed when folder goes out of scope.
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    auto write = [&](const std::string& name, const std::string& text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the path is returned.
        std::ofstream(root + "/" + name) << text;
        return root + "/" + name;
    };
    const std::string editor =
        write("editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=ed %F\nMimeType=text/plain;\n");
    // Lists the same type as the editor, so only its Type line can be the reason that it opens
    // nothing.
    const std::string link =
        write("link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\nMimeType=text/plain;\n");
    const std::string notes = write("notes.txt", "some text\n");
    const std::string source = write("main.c", "int main(void) { return 0; }\n");
    const std::string picture = write("picture.png", "\x89PNG\r\n\x1a\n");
    // Hides the files() helper for the rest of this test.
    zavorovu::FileSystem& files = zavorovu::FileSystem::system();
    EXPECT_TRUE(BarDropWiring::desktopEntryOpens(files, editor, {notes}));
    EXPECT_TRUE(BarDropWiring::desktopEntryOpens(files, editor, {notes, source})) << "C source is a kind of text";
    // Every file has to be of a listed type: the note alone is accepted, but the picture beside it
    // makes the answer false.
    EXPECT_FALSE(BarDropWiring::desktopEntryOpens(files, editor, {notes, picture}));
    EXPECT_FALSE(BarDropWiring::desktopEntryOpens(files, link, {notes}));
    // An entry that cannot be found gives a plain false.
    EXPECT_FALSE(BarDropWiring::desktopEntryOpens(files, root + "/missing.desktop", {notes}));
}

// A drop the Dock takes as a move is carried out by the Dock itself: its source hears of a
// copy, or of nothing, and never deletes what the Dock left where it was. The source is
// answered before the files are read, so a drop the receiver then refuses is a copy too.
TEST(BarFileDrop, TheSourceOfADropIsNeverToldOfAMove) {
    struct Case {
        const char* name;
        int item;
        DragOperations allowed;
        bool taken;
        // What the source hears, which may differ from what the Dock does with the files.
        DragOperation told;
    } cases[] = {
        {"a move into a folder", 5, copyOp | moveOp, true, DragOperation::copy},
        {"a move into a folder, a source offering only a move", 5, moveOp, true, DragOperation::none},
        {"a move the folder takes nothing of", 5, copyOp | moveOp, false, DragOperation::copy},
        {"files put in the Trash", 6, copyOp | moveOp, true, DragOperation::copy},
        {"an application opening the files", 2, copyOp | moveOp, true, DragOperation::copy},
    };
    for (const Case& c : cases) {
        Harness h;
        h.store.takesGiven = c.taken;
        // Starts as the one answer that must never come back, so the check fails if perform leaves
        // it unset.
        DragOperation told = DragOperation::move;
        // True even where the store will take nothing, because the answer is given before the
        // delivery.
        EXPECT_TRUE(h.drop->perform(files(document), Harness::at(c.item), {}, c.allowed, &told)) << c.name;
        EXPECT_EQ(told, c.told) << c.name;
        h.scheduler.advance(0);
        ASSERT_EQ(h.traces.size(), 1u) << c.name;
        // The real outcome appears only here, after the read: the refused folder drop was told
        // copy but is traced as not committed.
        EXPECT_EQ(h.traces[0].at("committed"), c.taken ? "true" : "false") << c.name;
    }
}

// A drop on the icons goes through the drop reads under its ticket, as every drop on the
// Dock does: the files are taken on a later turn, listed for the store's sweeps until
// then, and an edit session begun in between (a new edit revision) ends the drop with
// nothing done.
TEST(BarFileDrop, ADropOnTheIconsIsReadUnderItsTicketAndEndsWhenTheTicketFalls) {
    Harness h;
    EXPECT_TRUE(h.drop->perform(files(document), Harness::at(5), {}, copyOp | moveOp));
    EXPECT_TRUE(h.store.calls.empty()) << "nothing before the read";
    ASSERT_EQ(h.table.dockDropReads().size(), 1u);
    // A copy of the table's entry, since the entry itself is gone once the read has finished.
    const DockDropRead read = h.table.dockDropReads().begin()->second;
    EXPECT_EQ(read.dock, h.input.dock.id);
    EXPECT_TRUE(read.stands());
    h.scheduler.advance(0);
    ASSERT_EQ(h.store.calls.size(), 1u);
    EXPECT_TRUE(h.table.dockDropReads().empty());

    struct Case {
        const char* name;
        bool swept;
    } cases[] = {{"swept", true}, {"checked when the files are in", false}};
    for (const Case& c : cases) {
        // A fresh Harness that hides the outer one, whose drop is already finished.
        Harness h;
        EXPECT_TRUE(h.drop->perform(files(document), Harness::at(5), {}, copyOp | moveOp)) << c.name;
        // A new revision stands for an edit session begun after the drop; the ticket still carries
        // the old one.
        h.store.revision = zavorovu::Uuid::random();
        // The two ways a fallen ticket is found: a sweep cancels the waiting read early, or nobody
        // does and the read notices it on its own turn.
        if (c.swept) {
            ASSERT_EQ(h.table.dockDropReads().size(), 1u) << c.name;
            const DockDropRead read = h.table.dockDropReads().begin()->second;
            EXPECT_FALSE(read.stands()) << c.name;
            // Cancelling removes the entry from the table, so it is called on a copy that outlives
            // the entry.
            read.cancel();
            EXPECT_TRUE(h.table.dockDropReads().empty()) << c.name;
        }
        // In the swept case the queued turn may still come round and must neither deliver the
        // files nor report a second time.
        h.scheduler.advance(0);
        EXPECT_TRUE(h.store.calls.empty()) << c.name;
        ASSERT_EQ(h.traces.size(), 1u) << c.name << ": told once";
        EXPECT_EQ(h.traces[0].at("committed"), "false") << c.name;
    }
}

}  // namespace
}  // namespace veskadock
