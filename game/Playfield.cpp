/*
 * Keeps the board's cell grid in step with two newest-first piece lists, the tray and the placed
 * list: PlaceBlock and RemoveBlock mark and unmark the cells of a piece's 4×4 mask, and
 * CanPlaceBlock tests them through the overridable IsCellFree. Tray additions, placements,
 * recent-type repeats and ticks are appended to an event log that Tick drains in order through
 * ApplyHistoryRecord before calling Update. GameBytes serialises the mode, the recent types, both
 * piece lists and the play time, SaveGame writes those bytes to the save file, and ClearSavedGame
 * empties that file. Several hooks are empty here and are overridden by boards such as
 * PlayfieldFit.
 */
#include "Playfield.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "Consts.h"
#include "Controller.h"
#include "Game.h"
#include "Graphics.h"
#include "Mounts.h"
#include "SaveFile.h"
#include "Stats.h"
#include "vfs/Vfs.h"

namespace {

// A type above 18 counts as small for the streak test in RecordRecentType; -1, the unused-slot
// marker, never does.
bool IsSmallType(int type)
{
    return type > 18;
}

} // namespace

Playfield::Playfield(int boardFlags)
    : finished(false), gameMode(0), paused(false), halfCellShift(0), flags(boardFlags),
      controlColumn(0), originX(0), originY(0), width(GRID_WIDTH), height(GRID_HEIGHT),
      placedCount(0), trayCount(0), packCompleted(false), nextPackUnlocked(false), dragging(false),
      lastRepeatedIndex(-1), playTime(0), lastTrayId(-1), m_cursor(0)
{
    // -1 marks an unused slot; RecordRecentType takes the first such slot as the end of the list.
    std::fill(std::begin(recentTypes), std::end(recentTypes), -1);
    ClearGrid();
    // The random generator serves the rising rows; the board keeps the seeding it always did.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

Playfield::~Playfield()
{
    // The controller is detached only while it still points at this board, so one already
    // retargeted elsewhere keeps its target.
    if (controller && controller->target == this)
        controller->target = nullptr;
}

void Playfield::ClearGrid()
{
    for (auto& column : grid)
        std::fill(std::begin(column), std::end(column), BoardCell::EMPTY);
}

void Playfield::ClearPieces()
{
    tray.clear();
    placed.clear();
    trayCount = 0;
    placedCount = 0;
}

// In the base every type is reported as available; PlayfieldFit counts its tray entries instead.
bool Playfield::HasTrayPiece(int)
{
    return true;
}

// Layout in order: game mode, seven zero words, the 28 recent types, then for the tray and for the
// placed list a count followed by type, x, y, trayState and colour for each piece, and play time
// last.
std::vector<Vorn::u8> Playfield::GameBytes() const
{
    SaveWriter writer;
    writer.PutI32(gameMode);
    // The rising-rows state, which no board of the game uses.
    for (int i = 0; i < 7; ++i)
        writer.PutI32(0);
    for (int type : recentTypes)
        writer.PutI32(type);
    // Tray first, then placed, each newest first as it is kept; a reader must take the lists in
    // this order.
    for (const std::vector<Vorn::SmartPtr<Block>>* list : {&tray, &placed}) {
        writer.PutI32(static_cast<Vorn::s32>(list->size()));
        for (const Vorn::SmartPtr<Block>& block : *list) {
            writer.PutI32(block->type);
            writer.PutF32(block->x);
            writer.PutF32(block->y);
            writer.PutF32(block->trayState);
            writer.PutI32(block->colour);
        }
    }
    writer.PutI32(playTime);
    return writer.Bytes();
}

bool Playfield::SaveGame()
{
    // The save area replaces the old file only once the new one is whole, so the old game is
    // not emptied first: a kill in the middle keeps it.
    SaveWriter writer(Vorn::NarrowString(Game::SavePath("save")));
    // The bytes are built in full before this path-bound writer receives them, and Finish reports
    // whether the write succeeded.
    const std::vector<Vorn::u8> bytes = GameBytes();
    writer.PutBytes(bytes.data(), bytes.size());
    return writer.Finish();
}

bool Playfield::LoadGame()
{
    return false;
}

bool Playfield::ClearSavedGame()
{
    // While the level records on the disk lack a level solved in memory, the level in progress it
    // was solved from is what a restart has of that work: it stays.
    if (Game::instance && !Game::instance->ProgressSaved())
        return false;
    // A save still being written would otherwise land after the clearing.
    SaveWriter::WaitForBackgroundWrites();
    const Vorn::NarrowString path = Game::SavePath("save");
    // Opening only tests that the file exists; the handle is released at once. With no file there
    // is nothing to empty, which counts as success.
    if (!Vorn::SmartPtr<Vorn::File>(Vorn::Vfs::Open(path.c_str())))
        return true;
    // A writer finished with no bytes put leaves an empty save file in place of the old one.
    SaveWriter emptied(path);
    return emptied.Finish();
}

bool Playfield::IsNotSolved()
{
    return false;
}

void Playfield::OpenHintPanel() {}

void Playfield::Draw(const Vorn::SmartPtr<Graphics>&) {}

void Playfield::Update(int) {}

void Playfield::OnTouchDown(int, int) {}

void Playfield::OnTouchMove(int, int) {}

void Playfield::OnTouchUp(int, int) {}

bool Playfield::IsCellFree(int x, int y)
{
    // While the game runs in a nonzero mode, any cell covered by a tray piece's mask at its
    // truncated position counts as taken, and this test comes before the bounds test.
    if (Game::instance && Game::instance->gameMode != 0) {
        for (const Vorn::SmartPtr<Block>& block : tray) {
            if (Block::HasCell(block->mask, x - static_cast<int>(block->x),
                               y - static_cast<int>(block->y)))
                return false;
        }
    }
    // The bounds come from the width and height fields rather than the grid constants; the
    // constructor sets them equal.
    if (x < 0 || x >= width || y < 0 || y >= height)
        return false;
    return grid[x][y] == BoardCell::EMPTY;
}

void Playfield::ApplyHistoryRecord(const HistoryRecord&) {}

void Playfield::SetMode(int side)
{
    // Side 0 puts the control column at the left and shifts the origin two cells right of the
    // display area; side 1 puts the column at 10 and the origin at the display area's left edge
    // plus 2.
    if (side == 0) {
        controlColumn = 0;
        originX = Consts::DISPLAY_AREA_X + 2 * Consts::CELL_SIZE;
    } else if (side == 1) {
        controlColumn = 10;
        originX = Consts::DISPLAY_AREA_X + 2;
    }
}

int Playfield::Cell(int x, int y) const
{
    // Unlike IsCellFree, the bounds here are the fixed grid size, and anything outside reads as
    // OUTSIDE.
    if (x < 0 || x >= GRID_WIDTH || y < 0 || y >= GRID_HEIGHT)
        return BoardCell::OUTSIDE;
    return grid[x][y];
}

void Playfield::AddTrayBlock(const Vorn::SmartPtr<Block>& block)
{
    if (!block)
        return;
    // Inserted at the front so the tray stays newest first; lastTrayId then names this piece.
    tray.insert(tray.begin(), block);
    AddHistory(HistoryRecord::TRAY_ADDED, block->id);
    ++trayCount;
    lastTrayId = block->id;
}

bool Playfield::PlaceBlock(const Vorn::SmartPtr<Block>& block)
{
    if (!block)
        return false;
    placed.insert(placed.begin(), block);
    // Positions are truncated toward zero to whole cells, so x 3.7 becomes 3 and -0.5 becomes 0,
    // and the stored piece matches the cells marked below.
    block->x = static_cast<float>(static_cast<int>(block->x));
    block->y = static_cast<float>(static_cast<int>(block->y));
    const int bx = static_cast<int>(block->x);
    const int by = static_cast<int>(block->y);
    // Each set bit of the 4×4 mask at column c and row r covers the grid cell at the piece's
    // position plus (c, r).
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const int x = bx + c;
            const int y = by + r;
            // Callers test the cells first; the bounds keep a careless caller off other memory.
            if (Block::HasCell(block->mask, c, r) && x >= 0 && x < GRID_WIDTH && y >= 0 &&
                y < GRID_HEIGHT)
                grid[x][y] = BoardCell::COVERED;
        }
    }
    ++placedCount;
    // OnBlockPlaced runs before the PLACED record is logged, so a derived board sees the piece on
    // the grid before the log carries it.
    OnBlockPlaced(block);
    AddHistory(HistoryRecord::PLACED, block->id);
    return true;
}

void Playfield::OnBlockPlaced(const Vorn::SmartPtr<Block>&) {}

void Playfield::AddPlacedBlock(const Vorn::SmartPtr<Block>& block, bool record)
{
    if (!block)
        return;
    // FLAG_TO_TRAY wins when both flags are set; with neither set the piece is dropped without
    // trace.
    if (flags & FLAG_TO_TRAY) {
        AddTrayBlock(block);
        return;
    }
    if (!(flags & FLAG_TO_BOARD))
        return;
    PlaceBlock(block);
    if (!record)
        return;
    // Types outside the table are not counted, yet still reach RecordRecentType.
    if (block->type >= 0 && block->type < Block::TYPE_COUNT) {
        if (Game::instance && Game::instance->stats)
            ++Game::instance->stats->pieces[block->type];
        if (stats)
            ++stats->pieces[block->type];
    }
    RecordRecentType(block->type);
}

void Playfield::RecordRecentType(int type)
{
    // A small type makes a streak when any of the three newest entries is small too; that logs
    // RECENT_TYPE 0 and suppresses the repeat record below.
    const bool smallStreak = IsSmallType(type) && (IsSmallType(recentTypes[0]) ||
                                                   IsSmallType(recentTypes[1]) ||
                                                   IsSmallType(recentTypes[2]));
    if (smallStreak)
        AddHistory(HistoryRecord::RECENT_TYPE, 0);
    // Finds the first slot holding this type or unused, shifts the slots before it down by one and
    // puts the type at the head. Example: [3, 5, -1] with type 5 stops at slot 1, logs 1 and gives
    // [5, 3, -1]; with type 7 it stops at the empty slot 2 and gives [7, 3, 5].
    for (int i = 0; i < RECENT_TYPES - 1; ++i) {
        const bool repeated = recentTypes[i] == type;
        if (!repeated && recentTypes[i] != -1)
            continue;
        if (repeated) {
            lastRepeatedIndex = i;
            if (!smallStreak)
                AddHistory(HistoryRecord::RECENT_TYPE, i);
        }
        for (int j = i; j > 0; --j)
            recentTypes[j] = recentTypes[j - 1];
        recentTypes[0] = type;
        return;
    }
}

void Playfield::RemoveBlock(int id)
{
    for (auto it = placed.begin(); it != placed.end(); ++it) {
        // Held by value so the piece stays alive while its cells are cleared and it is erased from
        // the list.
        const Vorn::SmartPtr<Block> block = *it;
        if (block->id != id)
            continue;
        const int bx = static_cast<int>(block->x);
        const int by = static_cast<int>(block->y);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const int x = bx + c;
                const int y = by + r;
                // Only cells still marked COVERED go back to EMPTY, so other cell values survive.
                // An id that is not placed changes nothing.
                if (Block::HasCell(block->mask, c, r) && x >= 0 && x < GRID_WIDTH && y >= 0 &&
                    y < GRID_HEIGHT && grid[x][y] == BoardCell::COVERED)
                    grid[x][y] = BoardCell::EMPTY;
            }
        }
        placed.erase(it);
        --placedCount;
        return;
    }
}

bool Playfield::CanPlaceBlock(int type, int x, int y)
{
    if (type < 0 || type >= Block::TYPE_COUNT)
        return false;
    // Tests the type's table mask through the overridable IsCellFree, so a derived board's rules
    // about taken cells apply.
    const int mask = Block::blocksDescription[type];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (Block::HasCell(mask, c, r) && !IsCellFree(x + c, y + r))
                return false;
    return true;
}

int Playfield::GetPlacedBlockIdAt(int x, int y) const
{
    // The placed list is newest first, so where pieces overlap the newest one is returned.
    for (const Vorn::SmartPtr<Block>& block : placed) {
        if (Block::HasCell(block->mask, x - static_cast<int>(block->x),
                           y - static_cast<int>(block->y)))
            return block->id;
    }
    return -1;
}

Vorn::SmartPtr<Block> Playfield::FindBlockById(int id) const
{
    for (const Vorn::SmartPtr<Block>& block : tray)
        if (block->id == id)
            return block;
    return FindPlacedBlock(id);
}

Vorn::SmartPtr<Block> Playfield::FindPlacedBlock(int id) const
{
    for (const Vorn::SmartPtr<Block>& block : placed)
        if (block->id == id)
            return block;
    return nullptr;
}

int Playfield::FloorDiv(int value, int divisor)
{
    // C++ division truncates toward zero; one is taken off when there is a remainder and the signs
    // differ. Example: FloorDiv(-1, 32) computes 0 with remainder -1, then returns -1.
    int quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

int Playfield::CellSize()
{
    // Keeps every division by the cell size away from a zero or negative divisor.
    return Consts::CELL_SIZE > 0 ? Consts::CELL_SIZE : 1;
}

int Playfield::PixelToCellX(int p)
{
    // Adding half a cell before flooring rounds to the nearest cell: with a 32-pixel cell, 15
    // gives 0, 16 gives 1 and -17 gives -1.
    return FloorDiv(p + CellSize() / 2, CellSize());
}

int Playfield::PixelToCellY(int p)
{
    return FloorDiv(p + CellSize() / 2, CellSize());
}

void Playfield::AddHistory(int code, int value)
{
    // Each record carries the play time at the moment it is logged.
    m_history.push_back(HistoryRecord{code, value, playTime});
}

const HistoryRecord* Playfield::NextHistoryRecord()
{
    // The returned pointer refers into the vector, so a later AddHistory may move the record it
    // points to.
    if (m_cursor < m_history.size())
        return &m_history[m_cursor++];
    // Every record was handed out once and nothing reads them again: a board left running keeps
    // no growing log.
    m_history.clear();
    m_cursor = 0;
    return nullptr;
}

void Playfield::Tick(int ms)
{
    // Logged before the drain, so ApplyHistoryRecord sees the tick in this same call.
    if (ms > 0)
        AddHistory(HistoryRecord::TICK, 0);
    // Records logged while applying are drained by the same loop, since the cursor is compared
    // with the current size on each call.
    while (const HistoryRecord* next = NextHistoryRecord()) {
        // Applying may log further records, which moves the log.
        const HistoryRecord record = *next;
        ApplyHistoryRecord(record);
    }
    // A level's play time stops at its largest value rather than wrap.
    if (!finished && !paused && ms > 0)
        playTime = playTime > INT_MAX - ms ? INT_MAX : playTime + ms;
    Update(ms);
}

bool Playfield::SaveStats()
{
    // Missing board statistics count as saved; the profile's Save is evaluated first in the
    // conjunction, so it is attempted even when the board's failed.
    bool saved = !stats || stats->Save();
    if (Game::instance && Game::instance->stats)
        saved = Game::instance->stats->Save() && saved;
    return saved;
}

void Playfield::SetController(const Vorn::SmartPtr<Controller>& newController)
{
    // The old controller is released from this board only when it differs from the new one and
    // still targets this board.
    if (controller && controller != newController && controller->target == this)
        controller->target = nullptr;
    controller = newController;
}

void Playfield::DrawBackground(const Vorn::SmartPtr<Graphics>& graphics, int x, int y, int w, int h)
{
    if (!graphics || w <= 0 || h <= 0)
        return;
    // x and y are passed twice; for the grid, the second x also adds the absolute halfCellShift,
    // so a negative shift moves the grid the same way as a positive one.
    graphics->DrawImageScaled(Game::imgBackground, x, y, x, y, w, h, 0.0f, 0.0f, 0.0f, 1.0f);
    if (Consts::ALLOW_BLOCK_DRAWING)
        graphics->DrawImageEx(IMAGE_GRID_SMALL, x, y, x + std::abs(halfCellShift), y, w, h,
                              1.0f, Game::COLOR_R, Game::COLOR_G, Game::COLOR_B, 0.2f);
}

void Playfield::DrawPlacedBlocks(const Vorn::SmartPtr<Graphics>& graphics)
{
    if (!graphics)
        return;
    const int cell = Consts::CELL_SIZE;
    for (const Vorn::SmartPtr<Block>& block : placed) {
        // The colour index wraps at COLOR_SLOTS, each type has its own image counted from
        // BASE_BLOCK, and the position is the origin plus the cell position times the cell size.
        const float* colour = Block::blockColors[block->colour % Block::COLOR_SLOTS];
        graphics->DrawImageColored(Game::BASE_BLOCK + block->type,
                                   originX + static_cast<int>(block->x * cell),
                                   originY + static_cast<int>(block->y * cell), colour[0],
                                   colour[1], colour[2], colour[3]);
    }
}
