// The play rules of the fit board: touches, drops, taps, the event log's effects, solved detection,
// completion and hints.
#include "PlayfieldFit.h"

#include <algorithm>
#include <cstdlib>

#include "ButtonDisplayer.h"
#include "Consts.h"
#include "Controller.h"
#include "Game.h"
#include "Sounds.h"
#include "Stats.h"
#include "StringTools.h"

namespace {

float BoardTopRows()
{
    // Zero when no game exists, so layout arithmetic still runs.
    return Game::instance ? Game::instance->boardTopRows : 0.0f;
}

ButtonDisplayer* Menu(int index)
{
    // Null when no game exists; every caller tests the result before using it.
    return Game::instance ? Game::instance->menus[index].Get() : nullptr;
}

// The text of key with its "%d" replaced by the number.
Vorn::WideString TextWithNumber(const char* key, int number)
{
    // Only the first "%d" is replaced; a text without one, or the empty text when no game exists,
    // comes back unchanged.
    Vorn::WideString text = Game::instance ? Game::instance->GetText(key) : Vorn::WideString();
    const size_t at = text.find(L"%d");
    if (at != Vorn::WideString::npos) {
        Vorn::WideString digits = StringTools::Placeholder(1);
        StringTools::SprintfRef(digits, number);
        text.replace(at, 2, digits);
    }
    return text;
}

Vorn::WideString CountLine(const char* key, int count, int total)
{
    // The five placeholders are filled with the text, a space, the count, a slash and the total in
    // that order, so a count of 3 out of 10 reads as the text followed by 3/10.
    Vorn::WideString line = StringTools::Placeholder(1) + StringTools::Placeholder(2) +
                            StringTools::Placeholder(3) + StringTools::Placeholder(4) +
                            StringTools::Placeholder(5);
    const Vorn::WideString text = Game::instance ? Game::instance->GetText(key) : Vorn::WideString();
    StringTools::SprintfRef(line, text, L" ", count, L"/", total);
    return line;
}

} // namespace

// The three leading arguments are unused; FIT_FLAGS is always added to the caller's flags.
PlayfieldFit::PlayfieldFit(int, int, int, int boardFlags)
    : Playfield(boardFlags | FIT_FLAGS), hintPanelOpen(false), closeCornerPressed(false), dragType(0),
      dragStartX(0), dragStartY(0), dragStartScale(1.0f), dragFade(0.0f), dragX(0.0f), dragY(0.0f),
      pickedTrayId(-1), dragColour(-1), level(0), moveCount(0), dragTimer(0), trayPieceCount(0),
      boardW(0), boardH(0), boardX0(0.0f), boardY0(0.0f), playTimer(0), solved(false),
      solvedPending(false), inputLock(false), hintButtonEnabled(false), loaded(false), m_dropId(-1),
      m_touchDownX(0), m_touchDownY(0), m_pickX(0), m_pickY(0), m_dragMoved(false), m_saveDue(false)
{
}

PlayfieldFit::~PlayfieldFit() {}

// Clears the touch, hint and solve state; the pieces, the grid and the owed ids are left as they
// are.
void PlayfieldFit::ResetPlayState()
{
    inputLock = false;
    hintPanelOpen = false;
    closeCornerPressed = false;
    hintButtonEnabled = false;
    solved = false;
    solvedPending = false;
    dragging = false;
    playTimer = 0;
    pickedTrayId = -1;
    m_dropId = -1;
    m_saveDue = false;
}

// Unlike the base, the origin does not move; only the control column changes.
void PlayfieldFit::SetMode(int side)
{
    if (side == 0)
        controlColumn = 0;
    else if (side == 1)
        controlColumn = 10;
}

// --- Tray bookkeeping --------------------------------------------------------------------------

int PlayfieldFit::OwedCount(int type) const
{
    // Owed ids whose piece has since left the board no longer count.
    int count = 0;
    for (int id : m_owedIds) {
        const Vorn::SmartPtr<Block> block = FindPlacedBlock(id);
        if (block && block->type == type)
            ++count;
    }
    return count;
}

bool PlayfieldFit::HasTrayPiece(int type)
{
    // Pieces placed in this frame have not hidden their tray entries yet: they are spoken for.
    int shown = 0;
    // A trayState of -1 marks a hidden entry. Example: two shown entries of type 4 and one owed
    // placement of type 4 give 2 > 1, so one piece is still available.
    for (const Vorn::SmartPtr<Block>& block : tray)
        if (block->type == type && block->trayState != -1.0f)
            ++shown;
    return shown > OwedCount(type);
}

void PlayfieldFit::OnBlockPlaced(const Vorn::SmartPtr<Block>& block)
{
    m_saveDue = true;
    // Every placement makes a save due. A piece placed during a carry already hid its tray entry
    // when it was picked up; any other placement owes one, which its PLACED record settles later.
    if (!dragging)
        m_owedIds.push_back(block->id);
}

void PlayfieldFit::SettleTrayEntry(int id)
{
    // Ids that are not owed, such as dropped pieces, are ignored; an owed id is removed even when
    // its piece is gone, and then no entry is hidden.
    const auto owed = std::find(m_owedIds.begin(), m_owedIds.end(), id);
    if (owed == m_owedIds.end())
        return;
    m_owedIds.erase(owed);
    const Vorn::SmartPtr<Block> block = FindPlacedBlock(id);
    if (!block)
        return;
    // Hides the first shown entry of the placed piece's type, not an entry with the same id.
    for (const Vorn::SmartPtr<Block>& entry : tray) {
        if (entry->type == block->type && entry->trayState != -1.0f) {
            entry->trayState = -1.0f;
            return;
        }
    }
}

void PlayfieldFit::ShowTrayEntry(int type)
{
    // Reveals the first hidden entry of the type, the reverse of SettleTrayEntry.
    for (const Vorn::SmartPtr<Block>& entry : tray) {
        if (entry->type == type && entry->trayState == -1.0f) {
            entry->trayState = 0.0f;
            return;
        }
    }
}

void PlayfieldFit::ReturnDragToTray()
{
    bool returned = false;
    // The entry that was picked up is restored first; failing that, any entry of the dragged type
    // that is not fully shown is, which covers a piece lifted off the board.
    for (const Vorn::SmartPtr<Block>& entry : tray) {
        if (entry->id == pickedTrayId && entry->type == dragType) {
            entry->trayState = 0.0f;
            returned = true;
            break;
        }
    }
    if (!returned) {
        for (const Vorn::SmartPtr<Block>& entry : tray) {
            if (entry->type == dragType && entry->trayState != 0.0f) {
                entry->trayState = 0.0f;
                break;
            }
        }
    }
    // A piece lifted off the board and let go has been taken off.
    if (pickedTrayId < 0)
        m_saveDue = true;
    dragging = false;
    pickedTrayId = -1;
}

// --- Touches -----------------------------------------------------------------------------------

void PlayfieldFit::SetDragPosition(int px, int py)
{
    const int cell = CellSize();
    const float topRows = BoardTopRows();
    // Centres the piece on the finger and converts to cells. Example: cell 32, piece width 64, px
    // 200 gives dragX (200 - 32) / 32 = 5.25; dragY also subtracts the top band.
    dragX = static_cast<float>(px - Block::blocksWidth[dragType] / 2) / cell;
    dragY = (static_cast<float>(py - Block::blocksHeight[dragType] / 2) - cell * topRows) / cell;
}

void PlayfieldFit::BeginCarry(int px, int py)
{
    dragging = true;
    m_pickX = px;
    m_pickY = py;
    // The pick point anchors the slack test in FollowFinger, and a fresh carry starts as not
    // moved.
    m_dragMoved = false;
    SetDragPosition(px, py);
}

void PlayfieldFit::FollowFinger(int px, int py)
{
    SetDragPosition(px, py);
    const int slack = CellSize() / 2;
    // Once the finger passes half a cell on either axis the carry counts as moved for good, even
    // if the finger comes back.
    if (std::abs(px - m_pickX) > slack || std::abs(py - m_pickY) > slack)
        m_dragMoved = true;
}

void PlayfieldFit::DragTargetCell(int& tx, int& ty) const
{
    const int cell = CellSize();
    const float topRows = BoardTopRows();
    // Turns the drag position back into pixels from the origin and rounds to the nearest cell.
    // Example: dragX 5.25, cell 32, origin 64 pixels right of the display area: 168 - 64 = 104,
    // and FloorDiv(104 + 16, 32) gives column 3.
    tx = PixelToCellX(static_cast<int>(cell * dragX - originX + Consts::DISPLAY_AREA_X));
    ty = PixelToCellY(static_cast<int>((topRows + dragY) * cell - originY));
}

void PlayfieldFit::OnTouchDown(int px, int py)
{
    if (inputLock)
        return;
    const int cell = CellSize();
    const float screenRows = Game::instance ? Game::instance->screenRows : 0.0f;
    const bool gamePaused = paused;

    if (hintPanelOpen) {
        if (hintButtonEnabled && !gamePaused)
            if (ButtonDisplayer* list = Menu(Game::MENU_HINT))
                list->TouchDown(px, py);
        // Remembers whether the press landed in the bottom-right corner, two cells wide and the
        // last two rows high, so that OnTouchUp closes the panel only when both press and release
        // are there.
        closeCornerPressed = py >= cell * (screenRows - 2.0f) &&
                             px > Consts::DISPLAY_AREA_WIDTH + Consts::DISPLAY_AREA_X - 2 * cell;
        return;
    }

    // Handled in order: input lock, open hint panel, solved board, tray piece, placed piece, and
    // only then the controller.
    dragTimer = 0;
    if (solved)
        return;

    const float topRows = BoardTopRows();
    for (const Vorn::SmartPtr<Block>& entry : tray) {
        if (entry->trayState == -1.0f)
            continue;
        const float left = Consts::DISPLAY_AREA_X + entry->x * cell;
        const float top = (entry->y + topRows) * cell;
        // Each shown tray entry answers to a square two cells wide from its tray position, counted
        // from the display area's left edge and below the top band; the first hit in newest-first
        // order wins.
        if (px < left || px >= left + 2 * cell || py < top || py >= top + 2 * cell)
            continue;
        pickedTrayId = entry->id;
        // Hidden at once so the same entry cannot be picked twice; ReturnDragToTray shows it again
        // if the drop fails.
        entry->trayState = -1.0f;
        dragType = entry->type;
        dragStartScale = Consts::BLOCK_SCALE;
        dragFade = 0.0f;
        // The start position uses tray scale: one cell in from the entry, less half the piece's
        // scaled size. A colour of -1 leaves the dropped piece with its new Block's own colour.
        dragStartX = cell + static_cast<int>(entry->x * cell) -
                     static_cast<int>(Block::blocksWidth[dragType] * Consts::BLOCK_SCALE * 0.5f);
        dragStartY = cell + static_cast<int>(entry->y * cell) -
                     static_cast<int>(Block::blocksHeight[dragType] * Consts::BLOCK_SCALE * 0.5f);
        dragColour = -1;
        BeginCarry(px, py);
        return;
    }

    // Floored so presses left of or above the origin map to negative cells.
    const int cx = FloorDiv(px - originX, cell);
    const int cy = FloorDiv(py - originY, cell);
    const int id = GetPlacedBlockIdAt(cx, cy);
    if (id >= 0) {
        const Vorn::SmartPtr<Block> block = FindPlacedBlock(id);
        // A piece placed in this frame takes its tray entry now, so that returning it to the tray
        // finds that entry.
        SettleTrayEntry(id);
        // Type, scale and colour come from the lifted piece so the carried piece looks the same;
        // pickedTrayId -1 marks it as taken from the board.
        dragType = block->type;
        dragStartScale = 1.0f;
        dragFade = 0.0f;
        dragStartX = originX + static_cast<int>(block->x * cell);
        // The drawing adds the board's top rows to the start row, as it does for tray pieces.
        dragStartY = originY + static_cast<int>(block->y * cell) -
                     static_cast<int>(BoardTopRows() * cell);
        dragColour = block->colour;
        pickedTrayId = -1;
        BeginCarry(px, py);
        // Removed last, after the piece's data has been read through the held pointer.
        RemoveBlock(id);
        return;
    }

    // A press on empty board reaches the controller only with control scheme 0; the press point
    // relative to the origin is kept for the tap test.
    if (Game::controls == 0 && controller)
        controller->TouchDown(px - originX, py - originY);
    moveCount = 0;
    m_touchDownX = px - originX;
    m_touchDownY = py - originY;
}

void PlayfieldFit::OnTouchMove(int px, int py)
{
    if (inputLock)
        return;
    if (hintPanelOpen) {
        if (hintButtonEnabled && !paused)
            if (ButtonDisplayer* list = Menu(Game::MENU_HINT))
                list->TouchMove(px, py);
        return;
    }
    // Moves reach the controller even during a carry, and every move counts toward the tap limit.
    if (dragging)
        FollowFinger(px, py);
    if (controller)
        controller->TouchMove(px - originX, py - originY);
    ++moveCount;
}

void PlayfieldFit::OnTouchUp(int px, int py)
{
    if (inputLock)
        return;
    const int cell = CellSize();

    if (hintPanelOpen) {
        // A paused game sends no release to the hint list, so released stays NONE.
        int released = ButtonDisplayer::NONE;
        if (!paused)
            if (ButtonDisplayer* list = Menu(Game::MENU_HINT))
                released = list->TouchUp(px, py, false);
        const float screenRows = Game::instance ? Game::instance->screenRows : 0.0f;
        // Using a hint raises this level's stored hint count, saves it and rebuilds the panel
        // text, which may turn the button off.
        if (hintButtonEnabled && released == Game::Id(Game::HintButton::USE_HINT)) {
            if (Game::instance && level >= 0 && level < Game::LEVEL_COUNT) {
                ++Game::instance->hintWords[level];
                Game::instance->SaveHints();
            }
            GetHintText();
        } else if (py > cell * (screenRows - 2.0f) &&
                   px > Consts::DISPLAY_AREA_WIDTH + Consts::DISPLAY_AREA_X - 2 * cell &&
                   closeCornerPressed) {
            hintPanelOpen = false;
        }
        closeCornerPressed = false;
        return;
    }

    if (dragging) {
        int tx = 0, ty = 0;
        // The release point counts too: a flick may bring no move event between press and
        // release. A piece that never left the finger's slack was tapped, however long the
        // press lasted.
        FollowFinger(px, py);
        DragTargetCell(tx, ty);
        // Dropped only when the carry moved and every cell is free; otherwise the piece goes back
        // to the tray. Input stays locked until this drop's PLACED record is applied by a later
        // Tick.
        if (m_dragMoved && CanPlaceBlock(dragType, tx, ty)) {
            inputLock = true;
            Vorn::SmartPtr<Block> block(new Block(dragType, static_cast<float>(tx),
                                                  static_cast<float>(ty), 0.0f));
            if (dragColour >= 0)
                block->colour = dragColour;
            m_dropId = block->id;
            // Passed as recorded, so if it reaches the board it counts in both statistics records
            // and in the recent types.
            AddPlacedBlock(block, true);
            Sounds::PlayDrop();
        } else {
            ReturnDragToTray();
        }
        return;
    }

    const int releaseX = px - originX;
    const int releaseY = py - originY;
    // A tap stays within half a cell of the press on both axes, with at most TAP_MAX_MOVES move
    // events.
    const bool tap = std::abs(releaseX - m_touchDownX) <= cell / 2 &&
                     std::abs(releaseY - m_touchDownY) <= cell / 2 && moveCount <= TAP_MAX_MOVES;
    if (tap) {
        // The press point, not the release point, chooses the piece. It goes back to the tray: its
        // owed entry is settled, then one hidden entry of its type is shown, then it leaves the
        // grid.
        const int id = GetPlacedBlockIdAt(FloorDiv(m_touchDownX, cell), FloorDiv(m_touchDownY, cell));
        if (id >= 0) {
            const Vorn::SmartPtr<Block> block = FindPlacedBlock(id);
            SettleTrayEntry(id);
            ShowTrayEntry(block->type);
            RemoveBlock(id);
            m_saveDue = true;
            if (controller)
                controller->OnPieceRemoved(0, 0);
            return;
        }
    }
    // Any release that is not a tap on a piece goes to the controller.
    if (controller)
        controller->TouchUp(releaseX, releaseY);
}

// --- Frames ------------------------------------------------------------------------------------

void PlayfieldFit::ApplyHistoryRecord(const HistoryRecord& record)
{
    // Only placements matter here; tick, tray and recent-type records pass through unchanged.
    if (record.code != HistoryRecord::PLACED)
        return;
    // A piece taken off again before its record came has settled its tray entry already, and a
    // piece that no longer exists is skipped.
    SettleTrayEntry(record.value);
    // The drop's own record ends the carry and unlocks input.
    if (record.value == m_dropId) {
        m_dropId = -1;
        inputLock = false;
        dragging = false;
    }
}

bool PlayfieldFit::IsSolvedNow() const
{
    // Nothing counts as solved until loaded is set; after that only EMPTY cells keep the board
    // unsolved, so any other cell value counts as filled.
    if (!loaded)
        return false;
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y)
            if (grid[x][y] == BoardCell::EMPTY)
                return false;
    return true;
}

void PlayfieldFit::Update(int ms)
{
    // The timers grow only while below their limits, so each can pass its limit by at most one
    // frame's ms.
    if (dragTimer < DRAG_TIMER_LIMIT)
        dragTimer += ms;
    if (playTimer < PLAY_TIMER_LIMIT)
        playTimer += ms;
    if (dragFade < 1.0f)
        dragFade = std::min(1.0f, dragFade + 0.2f);

    // A solve found in the previous frame is saved here, before the solved test ends the frame.
    SavePendingSolve();
    if (solved)
        return;
    // Both statistics records gain the frame time unless the game is paused.
    if (!paused) {
        if (Game::instance && Game::instance->stats)
            Game::instance->stats->playTime += ms;
        if (stats)
            stats->playTime += ms;
    }
    // Completion runs once: solved ends later frames before this test, and solvedPending leaves
    // the saves to the next Update.
    if (IsSolvedNow()) {
        Sounds::PlayWhole();
        OnCompleted();
        solved = true;
        solvedPending = true;
        return;
    }
    // Saved once what moved has settled: no piece in the finger, no drop awaiting its record.
    if (m_saveDue && !dragging && !inputLock)
        SaveGameInBackground();
}

// --- Completion --------------------------------------------------------------------------------

bool PlayfieldFit::SavePendingSolve()
{
    if (!solvedPending)
        return true;
    // Cleared first, so later calls return true without writing again; the result reflects only
    // the level records and the emptying, not the statistics or hints.
    solvedPending = false;
    // The level records first: once they are written the level is solved, whatever stops the
    // process later. Until then "save" still holds the level in progress as it was before the
    // last drop, and it is emptied only once they are (a failed write leaves it, and the next
    // emptying writes them again first). Statistics and hints last: losing them loses no level.
    Game* game = Game::instance.Get();
    const bool emptied = (!game || game->SaveSolve()) && Playfield::ClearSavedGame();
    SaveStats();
    if (game)
        game->SaveHints();
    return emptied;
}

bool PlayfieldFit::ClearSavedGame()
{
    // Emptied before the next update (the game ends, loses the focus or leaves the level), a
    // solved board makes its solve's saves first.
    return solvedPending ? SavePendingSolve() : Playfield::ClearSavedGame();
}

void PlayfieldFit::LayOutCompletionButton()
{
    Game* game = Game::instance.Get();
    ButtonDisplayer* list = Menu(Game::MENU_NOTICE);
    if (!game || !list)
        return;
    const float top = game->boardTopRows;
    const float rows = game->screenRows;
    const float columns = game->screenColumns;
    const float rowHeight = game->menuRowHeight;
    const float margin = game->menuMargin;
    // The button takes the right half of the screen's columns, inset by the margin on each side.
    const float x = columns / 2 + margin;
    const float w = columns / 2 - 2 * margin;
    float y, h;
    // Three placements for the row: below row 14.5 under the top band when the row height reaches
    // the room there, at row 13.5 when it exceeds the room below that, else the screen's last row.
    // Example: 20 rows, top 2, height 4: 4 >= 3.5, so y is 16.5 plus the margin and h is 3.5 less
    // two margins.
    if (!Consts::PROGRESS_IN_ONE_LINE && rowHeight >= rows - top - 14.5f) {
        y = top + 14.5f + margin;
        h = rows - top - 14.5f - 2 * margin;
    } else if (rowHeight > rows - 13.5f) {
        y = 13.5f + margin;
        h = rows - 13.5f - 2 * margin;
    } else {
        y = rows - rowHeight + margin;
        h = rowHeight - 2 * margin;
    }
    const int button = Game::Id(Game::NoticeButton::CONTINUE);
    list->SetRect(button, x, y, w, h, 2 * margin);
    list->SetText3(button, game->GetText("CONTINUE"));
}

namespace {

// How many levels of the pack are open and how many solved.
struct PackCounts {
    int open;
    int solved;
};

PackCounts CountPack(const Game& game, const std::vector<int>& packLevels)
{
    PackCounts counts{0, 0};
    for (int packLevel : packLevels) {
        // A record of 0 is locked; any solution bit above bit 0 makes it 2 or more, which counts
        // as solved.
        counts.open += game.LevelRecord(packLevel) != 0;
        counts.solved += game.LevelRecord(packLevel) >= 2;
    }
    return counts;
}

// Opens the first level of the pack that is not open yet.
void OpenFirstLockedLevel(Game& game, const std::vector<int>& packLevels)
{
    for (int packLevel : packLevels) {
        // Only the first locked level opens per call, and its record is overwritten with
        // RECORD_OPEN.
        if (game.LevelRecord(packLevel) == 0) {
            game.levelRecords[packLevel] = Game::RECORD_OPEN;
            break;
        }
    }
}

} // namespace

void PlayfieldFit::OnCompleted()
{
    Game* game = Game::instance.Get();
    if (!game)
        return;
    const int pack = game->currentPack;
    const bool packValid = pack >= 0 && pack < Game::PACK_COUNT;
    const std::vector<int> noLevels;
    // An invalid pack uses an empty list, so the counts and flags below see a pack with no levels.
    const std::vector<int>& packLevels = packValid ? game->packLevels[pack] : noLevels;

    // Taken before the solve is recorded, so packCompleted and the next-pack unlock fire only on
    // the solve that changes them.
    bool allSolvedBefore = true;
    bool allOpenBefore = true;
    for (int packLevel : packLevels) {
        allSolvedBefore = allSolvedBefore && game->LevelRecord(packLevel) >= 2;
        allOpenBefore = allOpenBefore && game->LevelRecord(packLevel) != 0;
    }

    game->ReportEvent("Completed");
    finished = true;
    LayOutCompletionButton();

    // RecordSolution may open a locked level of this pack, so the counts are taken after it.
    RecordSolution(*game, MatchingSolution(), packLevels);

    const PackCounts counts = CountPack(*game, packLevels);
    const int packSize = packValid ? game->packSizes[pack] : 0;
    unlockedLine = CountLine("UNLOCKED", counts.open, packSize);
    solvedLine = CountLine("SOLVED", counts.solved, packSize);

    const bool allSolvedNow = counts.solved == static_cast<int>(packLevels.size());
    // Set only when this solve turns a pack that was not fully solved into a fully solved one.
    packCompleted = packValid && !allSolvedBefore && allSolvedNow;

    nextPackUnlocked = false;
    const bool allOpenNow = counts.open == static_cast<int>(packLevels.size());
    const int position = packValid ? game->PackPosition(pack) : -1;
    // The next pack in the play order opens only when this solve opened this pack's last locked
    // level and that next pack is untouched.
    if (position >= 0 && position + 1 < Game::PACK_COUNT && !allOpenBefore && allOpenNow &&
        game->IsPackUntouched(position + 1))
        UnlockNextPack(*game, game->packOrder[position + 1]);
}

int PlayfieldFit::MatchingSolution() const
{
    int found = 0;
    // Returns the 1-based index of the first stored solution whose every placement matches a
    // placed piece of the same type at the board offset plus its cell position, or 0 when none
    // matches.
    const int perSolution = solutions.PiecesPerSolution();
    for (int s = 0; s < solutions.Count() && found == 0; ++s) {
        int matching = 0;
        for (int k = 0; k < perSolution; ++k) {
            const int entry = solutions.Entry(s, k);
            const int type = SolutionPlacement::Type(entry);
            const int x = SolutionPlacement::X(entry);
            const int y = SolutionPlacement::Y(entry);
            for (const Vorn::SmartPtr<Block>& block : placed) {
                // boardX0 and boardY0 shift the board's cells into the solution's coordinates.
                if (block->type == type && x == boardX0 + block->x && y == boardY0 + block->y) {
                    ++matching;
                    break;
                }
            }
        }
        if (matching == perSolution)
            found = s + 1;
    }
    return found;
}

void PlayfieldFit::RecordSolution(Game& game, int found, const std::vector<int>& packLevels)
{
    const bool levelValid = level >= 0 && level < Game::LEVEL_COUNT;
    const uint64_t recordBefore = game.LevelRecord(level);
    // Only a recognised arrangement is a found solution; bit 0 is the open flag.
    const bool isNew = found > 0 && !((recordBefore >> found) & 1);
    if (stats) {
        stats->found = found;
        stats->isNew = isNew;
    }
    // Every completion counts, whether or not a solution was recognised.
    if (game.stats)
        ++game.stats->completions;

    if (isNew && levelValid) {
        if (game.stats)
            ++game.stats->solutionsFound;
        // A level counts as solved once, when its first solution is found.
        if (recordBefore < 2 && game.stats)
            ++game.stats->levelsSolved;
        game.levelRecords[level] |= uint64_t(1) << found;
        OpenFirstLockedLevel(game, packLevels);
    }
}

void PlayfieldFit::UnlockNextPack(Game& game, int next)
{
    if (next < 0 || next >= Game::PACK_COUNT)
        return;
    nextPackUnlocked = true;
    const std::vector<int>& nextLevels = game.packLevels[next];
    // Opens at most the first four levels of the next pack, skipping ids outside the level table,
    // and overwrites their records.
    for (size_t i = 0; i < nextLevels.size() && i < 4; ++i)
        if (nextLevels[i] >= 0 && nextLevels[i] < Game::LEVEL_COUNT)
            game.levelRecords[nextLevels[i]] = Game::RECORD_OPEN;
}

// --- Hints -------------------------------------------------------------------------------------

int PlayfieldFit::HintsAvailable() const
{
    // Zero when no game exists.
    return Game::instance ? Game::instance->GetHalfPieceCount(level) : 0;
}

int PlayfieldFit::HintsUsed() const
{
    if (!Game::instance || level < 0 || level >= Game::LEVEL_COUNT)
        return 0;
    const uint32_t used = Game::instance->hintWords[level];
    const int available = HintsAvailable();
    // The stored count is capped at what the level offers: 5 used with 3 available reads as 3.
    return used > static_cast<uint32_t>(available) ? available : static_cast<int>(used);
}

void PlayfieldFit::OpenHintPanel()
{
    // Opening a panel that is already open changes nothing.
    if (hintPanelOpen)
        return;
    hintPanelOpen = true;
    closeCornerPressed = false;
    GetHintText();
}

void PlayfieldFit::GetHintText()
{
    const int available = HintsAvailable();
    const int used = HintsUsed();
    const int left = available - used;
    const bool levelSolved = Game::instance && Game::instance->LevelRecord(level) >= 2;
    // A solved level offers no hints, so its text says so and the button stays off; otherwise the
    // singular key is used only when exactly one hint is left.
    if (!levelSolved)
        hintLine1 = TextWithNumber(left == 1 ? "HINT_LEFT" : "HINTS_LEFT", left);
    else
        hintLine1 = Game::instance->GetText("NO_HINTS");
    hintLine2.clear();
    hintButtonEnabled = used < available && !levelSolved;
}
