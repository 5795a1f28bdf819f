#include "pc98/x86_processor.hpp"

#include <Zydis/Zydis.h>
#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pc98/emulator_abort.hpp"
#include "pc98/machine_fault.hpp"
#include "pc98/memory_map.hpp"

namespace lumo3d::pc98 {

namespace {

constexpr std::uint32_t machine_pages = Memory::page_count;
// A20 is off: FFFF:0010 to FFFF:FFFF reach past 1 MB and wrap to the bottom, so the first
// 64 KB appear a second time above 1 MB.
constexpr std::uint32_t wrapped_pages = 0x10;
constexpr std::uint32_t processor_pages = machine_pages + wrapped_pages;
// An address emulation never reaches: runs end at hooks, never at an "until" address.
constexpr std::uint64_t no_end = 0xFFFFFFFF;
// Beyond every address of the processor.
constexpr std::uint32_t no_address = 0xFFFFFFFF;

constexpr std::uint8_t hlt_opcode = 0xF4;
constexpr std::uint8_t int_opcode = 0xCD;
constexpr std::uint8_t divide_error = 0;

std::string address_text(FarPtr p) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", p.segment, p.offset);
    return text;
}

// The processor exceptions that QEMU counts as contributory (a second one while the first is
// being delivered makes a double fault): divide error, and the segment and protection faults.
bool is_contributory(std::uint8_t n) {
    return n == divide_error || (n >= 10 && n <= 13);
}

// The general registers with their 32-bit halves, which a fresh processor state carries over.
constexpr std::array<int, 8> wide_register_ids = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                                  UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP};
// How much forgetting of translated code (see forget_code) makes the emulator start afresh: a
// program load counts its memory block in pages, a watch set or lifted one. That is some thirty
// loads of LUMO3D.COM (whose block is most of conventional memory), whose translations take some
// 150 KB of the emulator's buffer each time: a few MB at most.
constexpr std::uint32_t renewal_due = 4096;
// How much translating makes the emulator start afresh, even in the middle of a run: code that
// keeps rewriting its own block is translated again and again, and fills the buffer within one
// run (some 700,000 blocks of a few instructions did, in 15 million instructions). A tenth of
// that, in blocks or in bytes of x86 code, keeps well clear of it.
constexpr std::uint32_t translations_due = 1u << 16;
constexpr std::uint32_t translated_bytes_due = 1u << 20;
// What x86 code's call of a native routine (an interrupt into the DOS or the BIOS, a stub) costs
// the budget: the routine stands for code a real machine would run, and each call stops and
// restarts the emulator, which takes as long as some thousand instructions. So a program that
// runs wild through data full of INT instructions ends in seconds too.
constexpr std::uint64_t native_call_cost = 1000;
// What translating a block again costs the budget when it already ran in the same outermost run:
// code that rewrites the block it runs in is translated anew every round, which takes the
// emulator as long as a thousand or so instructions. Without the charge such a loop ran some
// 650,000 instructions a second, and a budget meant for minutes of plain code lasted hours.
constexpr std::uint64_t retranslation_cost = 1000;

// The emulator maps a translation buffer of 1 GB when it starts, and ends the whole process
// with a message of its own when it cannot. So before it starts, the same room (and some for
// what it maps besides) is asked for, and given back: when there is none, the fault is ours.
constexpr std::size_t emulator_address_space = std::size_t{1} << 30 | std::size_t{1} << 26;

void check_room_for_the_emulator() {
    void* room =
        mmap(nullptr, emulator_address_space, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) {
        throw MachineFault("x86 processor: not enough memory to start the emulator (it needs 1 GB of address space)");
    }
    munmap(room, emulator_address_space);
}

// FF /3 and FF /5 with a register operand (FF D8 to DF, FF E8 to EF: a far call or jump through
// a register) are invalid opcodes, which the emulator does not raise but aborts the host on
// while it translates them. The processor catches the abort and makes the place an exit of
// the emulator, which then stops before translating it, and the machine faults as for any
// invalid opcode (see aborted_translating).
bool is_far_through_register(std::uint8_t modrm_after_ff) {
    return (modrm_after_ff & 0xF8) == 0xD8 || (modrm_after_ff & 0xF8) == 0xE8;
}

bool is_prefix(std::uint8_t b) {
    switch (b) {
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0x64:
        case 0x65:
        case 0x66:
        case 0x67:
        case 0xF0:
        case 0xF2:
        case 0xF3:
            return true;
        default:
            return false;
    }
}

constexpr int most_prefixes = 14;

// Whether the instruction that `bytes` begin with is a far call or jump through a register.
bool begins_far_through_register(std::span<const std::uint8_t> bytes) {
    std::size_t opcode = 0;
    while (opcode < most_prefixes && opcode < bytes.size() && is_prefix(bytes[opcode])) {
        ++opcode;
    }
    return opcode + 1 < bytes.size() && bytes[opcode] == 0xFF && is_far_through_register(bytes[opcode + 1]);
}

// One run of the emulator, from `begin` until a hook stops it, as run_catching_abort calls it.
struct EmulatorRun {
    uc_engine* uc;
    std::uint64_t begin;
    uc_err error;
    static void start(void* run) {
        auto& r = *static_cast<EmulatorRun*>(run);
        r.error = uc_emu_start(r.uc, r.begin, no_end, 0, 0);
    }
};

// The 16-bit register file in the order of pc98::Registers.
constexpr std::array<int, 16> register_ids = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX,
                                              UC_X86_REG_SI, UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP,
                                              UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_CS,
                                              UC_X86_REG_FS, UC_X86_REG_GS, UC_X86_REG_IP, UC_X86_REG_FLAGS};

std::array<std::uint16_t*, 16> register_fields(Registers& r) {
    return {&r.ax, &r.bx, &r.cx, &r.dx, &r.si, &r.di, &r.bp, &r.sp,
            &r.ds, &r.es, &r.ss, &r.cs, &r.fs, &r.gs, &r.ip, &r.flags};
}

class X86Processor final : public CodeRunner, public InstructionCounting {
public:
    X86Processor(Machine& machine, std::uint64_t instruction_budget);
    ~X86Processor() override;
    X86Processor(const X86Processor&) = delete;
    X86Processor& operator=(const X86Processor&) = delete;

    bool run(Machine& machine, FarPtr entry, CodeEntry how) override;
    void add_code(LinearAddress first, std::uint32_t size, const std::string& name) override;
    void remove_code(LinearAddress first, std::uint32_t size) override;
    bool has_code(LinearAddress at) const override { return holds_code(at.value); }
    void charge(std::uint64_t instructions, FarPtr where) override;
    std::unique_ptr<CodeRunnerState> save() const override;
    void restore(const CodeRunnerState& state) override;

    void start_counting(Observer observer) override;
    void stop_counting() override;
    bool counting() const override { return m_counting; }
    std::uint64_t instructions() const override { return m_instructions; }

private:
    // Where a call into x86 code ends: its return address, with the stack as it is once the
    // RETF or IRET (or RETF 2) has taken the frame off.
    struct ReturnPoint {
        std::uint32_t address;
        std::uint16_t ss;
        std::uint16_t sp_after_retf;
        std::uint16_t sp_after_iret;
    };
    // The page of the machine behind a device page of the processor: a device's, or one of the
    // first 64 KB again above 1 MB (see map_pages).
    struct DevicePage {
        X86Processor* processor = nullptr;
        std::uint32_t machine_base = 0;
        bool wrapped = false;
    };
    enum class Stop : std::uint8_t { none, interrupt, native_routine, returned, renewal };
    // Loaded code: where it ends and whose it is.
    struct Code {
        std::uint32_t end = 0;
        std::string program;
    };

    // The emulator's whole register file (the 32-bit halves, the segment caches, the flags it
    // keeps), the code loaded and the counting.
    struct Saved final : CodeRunnerState {
        uc_context* context = nullptr;
        std::map<std::uint32_t, Code> code;
        bool counting = false;
        std::uint64_t instructions = 0;
        Observer observer;
        Saved() = default;
        Saved(const Saved&) = delete;
        Saved& operator=(const Saved&) = delete;
        ~Saved() override { uc_context_free(context); }
    };

    // The outermost run counts the instructions of every run inside it.
    class Outermost {
    public:
        Outermost(X86Processor& p, LinearAddress entry) : m_p(p) {
            if (m_p.m_depth++ == 0) {
                m_p.m_spent = 0;
                ++m_p.m_run_serial;
                m_p.m_out_of_budget = false;
                m_p.m_entry = entry.value;
            }
        }
        ~Outermost() { --m_p.m_depth; }
        Outermost(const Outermost&) = delete;
        Outermost& operator=(const Outermost&) = delete;

    private:
        X86Processor& m_p;
    };

    class ReturnWatch {
    public:
        ReturnWatch(X86Processor& p, ReturnPoint point) : m_p(p) {
            m_p.m_returns.push_back(point);
            m_p.watch(point.address);
        }
        ~ReturnWatch() {
            m_p.unwatch(m_p.m_returns.back().address);
            m_p.m_returns.pop_back();
        }
        ReturnWatch(const ReturnWatch&) = delete;
        ReturnWatch& operator=(const ReturnWatch&) = delete;

    private:
        X86Processor& m_p;
    };

    void check(uc_err error, const char* what) const;
    void open_engine();
    void close_engine();
    void renew_engine_if_due();
    void renew_engine();
    void read_wide_registers(std::array<std::uint32_t, wide_register_ids.size()>& wide);
    void write_wide_registers(std::array<std::uint32_t, wide_register_ids.size()>& wide);
    std::uint32_t block_instructions(std::uint32_t address, std::uint32_t size);
    bool ran_this_run(std::uint32_t address, std::uint32_t size) const;
    void spend(std::uint64_t instructions, std::uint32_t address);
    [[noreturn]] void out_of_budget(std::optional<FarPtr> where = std::nullopt) const;
    void charge_native_call(FarPtr at);
    const Code* code_at(std::uint32_t address) const;
    void forget_code(std::uint32_t first, std::uint32_t size);
    void forget_counts(std::uint32_t first_page, std::uint32_t pages);
    void note_ran(std::uint32_t page);
    void forget_changed_code();
    void keep_written_code();
    std::optional<std::uint32_t> far_through_register_from(std::uint32_t address);
    std::uint8_t byte_at(std::uint32_t address) const;
    bool is_far_through_register_at(std::uint32_t address) const;
    void set_exits();
    void aborted_translating(Registers& cpu);
    bool is_untranslatable_at(std::uint32_t address) const {
        return std::binary_search(m_exits.begin(), m_exits.end(), address);
    }
    bool translations_due_renewal() const {
        return m_translated >= translations_due || m_translated_bytes >= translated_bytes_due;
    }
    bool holds_code(std::uint32_t address) const;
    void map_pages(std::uint32_t first, std::uint32_t count);
    void map_run(std::uint32_t first, std::uint32_t count);
    void remapped(std::uint32_t first, std::uint32_t count);
    void watch(std::uint32_t address);
    void unwatch(std::uint32_t address);
    void watch_stubs();
    void load_registers(const Registers& r);
    void store_registers(Registers& r);
    void clear_exception_state();
    void take_interrupt(Registers& cpu);
    void stop(Stop why, std::uint64_t address);

    static void on_code(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* user);
    static void on_block(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* user);
    static void on_translated(uc_engine* uc, uc_tb* block, uc_tb* previous, void* user);
    static void on_counted(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* user);
    void commit_counted();
    void add_count_hook();
    static void on_interrupt(uc_engine* uc, std::uint32_t number, void* user);
    static void on_out(uc_engine* uc, std::uint32_t port, int size, std::uint32_t value, void* user);
    static std::uint32_t on_in(uc_engine* uc, std::uint32_t port, int size, void* user);
    static std::uint64_t on_device_read(uc_engine* uc, std::uint64_t offset, unsigned size, void* user);
    static void on_device_write(uc_engine* uc, std::uint64_t offset, unsigned size, std::uint64_t value, void* user);

    Machine& m_machine;
    uc_engine* m_uc = nullptr;
    uc_context* m_clean_context = nullptr;
    // The processor's mappings, first page: pages. Each is a run of plain pages with contiguous
    // host memory, or of pages of one device: a few mappings instead of one a page, since the
    // emulator's work for each mapping and unmapping grows with the number of them.
    std::map<std::uint32_t, std::uint32_t> m_runs;
    std::array<DevicePage, processor_pages> m_device_pages{};
    std::map<std::uint32_t, std::pair<uc_hook, int>> m_watched;  // address: hook, watchers
    std::set<std::uint32_t> m_stubs;
    std::uint32_t m_stub_generation = 0;
    bool m_stubs_known = false;
    std::vector<ReturnPoint> m_returns;    // the innermost call last
    std::map<std::uint32_t, Code> m_code;  // loaded code by its first address
    std::uint32_t m_interrupt_trap = 0;

    // What ended the last run of the emulator.
    Stop m_stop = Stop::none;
    std::uint32_t m_stop_address = 0;  // the linear address of the instruction it stopped at
    bool m_interrupt_pending = false;
    std::uint8_t m_interrupt = 0;
    FarPtr m_interrupt_return;
    std::exception_ptr m_error;
    uc_hook m_interrupt_hook = 0, m_out_hook = 0, m_in_hook = 0, m_block_hook = 0, m_translate_hook = 0;

    // The instruction budget of the outermost run and what it has spent.
    std::uint64_t m_budget;
    std::uint64_t m_spent = 0;
    int m_depth = 0;
    std::uint32_t m_run_serial = 0;  // which outermost run this is (see ran_this_run)
    bool m_out_of_budget = false;
    std::uint32_t m_budget_address = 0;  // the block that would have gone past it
    std::uint32_t m_entry = 0;           // where the outermost run began
    ZydisDecoder m_decoder{};            // lengths of the instructions of a block, for the budget
    std::uint32_t m_forgotten = 0;       // see renew_engine_if_due
    std::uint32_t m_translated = 0;      // blocks translated by this emulator, and their bytes
    std::uint32_t m_translated_bytes = 0;
    // Pages that ran code, with their bytes as they were then (see forget_changed_code).
    struct RanPage {
        bool ran = false;
        bool device = false;  // its bytes are a device's: not kept
        std::unique_ptr<std::uint8_t[]> bytes;
    };
    std::array<RanPage, processor_pages> m_ran_pages{};
    std::vector<std::uint32_t> m_ran;    // their numbers
    std::vector<std::uint64_t> m_exits;  // where the emulator stops, in order (see is_far_through_register)
    // Instructions of blocks seen (by address and size), forgotten with translated code. Each
    // count holds the epochs of its first and last page then: forgetting a page's counts moves
    // its epoch on (see forget_counts), which costs less than clearing them all. A block's
    // address and size choose its place among a fixed number: one that finds another block
    // there is counted again, which costs less than finding it in a map at every block run.
    static constexpr std::uint64_t no_block = ~std::uint64_t{0};
    static constexpr int block_count_bits = 14;
    static std::size_t block_slot(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15u) >> (64 - block_count_bits); }
    struct BlockCount {
        std::uint64_t block = no_block;
        std::uint32_t count = 0;
        std::uint32_t first_epoch = 0;
        std::uint32_t last_epoch = 0;
        std::uint32_t run = 0;  // the outermost run it last ran in
    };
    std::vector<BlockCount> m_block_counts = std::vector<BlockCount>(std::size_t{1} << block_count_bits);
    std::array<std::uint32_t, processor_pages> m_page_epochs{};
    std::vector<std::uint8_t> m_block_bytes;

    // The instruction seen last, counted when the next one begins.
    struct Counted {
        std::uint32_t address;
        std::uint32_t length;
        bool again;
    };
    uc_hook m_count_hook = 0;  // the hook while counting; made anew with the engine
    bool m_counting = false;
    std::uint64_t m_instructions = 0;
    std::uint32_t m_last_counted = no_address;
    std::optional<Counted> m_pending;
    Observer m_observer;
};

X86Processor::X86Processor(Machine& machine, std::uint64_t instruction_budget)
    : m_machine(machine), m_budget(instruction_budget) {
    if (!ZYAN_SUCCESS(ZydisDecoderInit(&m_decoder, ZYDIS_MACHINE_MODE_REAL_16, ZYDIS_STACK_WIDTH_16))) {
        throw MachineFault("x86 processor: cannot start the instruction counter");
    }
    // An interrupt raised by x86 code continues at this address, where the emulator stops and
    // the machine takes the interrupt through its vector table.
    m_interrupt_trap = FarPtr::at(memory_map::system_stub_segment, memory_map::x86_interrupt_trap).linear().value;
    m_watched.try_emplace(m_interrupt_trap, uc_hook{}, 1);
    open_engine();
    machine.memory().set_remap_listener([this](std::uint32_t first, std::uint32_t count) { remapped(first, count); });
}

X86Processor::~X86Processor() {
    m_machine.memory().set_remap_listener({});
    close_engine();
}

// The emulator with the machine's pages mapped, the hooks in place (every watched address's
// too) and the clean state kept.
void X86Processor::open_engine() {
    check_room_for_the_emulator();
    check(uc_open(UC_ARCH_X86, UC_MODE_16, &m_uc), "starting the processor");
    m_runs.clear();
    map_pages(0, machine_pages);
    map_pages(machine_pages, wrapped_pages);
    check(uc_hook_add(m_uc, &m_interrupt_hook, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0),
          "hooking interrupts");
    check(uc_hook_add(m_uc, &m_out_hook, UC_HOOK_INSN, reinterpret_cast<void*>(&on_out), this, 1, 0, UC_X86_INS_OUT),
          "hooking OUT");
    check(uc_hook_add(m_uc, &m_in_hook, UC_HOOK_INSN, reinterpret_cast<void*>(&on_in), this, 1, 0, UC_X86_INS_IN),
          "hooking IN");
    check(uc_hook_add(m_uc, &m_block_hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(&on_block), this, 1, 0),
          "counting instructions");
    check(uc_hook_add(m_uc, &m_translate_hook, UC_HOOK_EDGE_GENERATED, reinterpret_cast<void*>(&on_translated), this, 1,
                      0),
          "counting translations");
    for (auto& [address, hook] : m_watched) {
        check(uc_hook_add(m_uc, &hook.first, UC_HOOK_CODE, reinterpret_cast<void*>(&on_code), this, address, address),
              "watching an address");
    }
    check(uc_context_alloc(m_uc, &m_clean_context), "keeping the processor state");
    check(uc_context_save(m_uc, m_clean_context), "keeping the processor state");
    check(uc_ctl_exits_enable(m_uc), "stopping at invalid opcodes");
    set_exits();
    if (m_counting) {
        add_count_hook();
    }
    std::fill(m_block_counts.begin(), m_block_counts.end(), BlockCount{});
    m_forgotten = 0;
    m_translated = 0;
    m_translated_bytes = 0;
    for (const std::uint32_t page : m_ran) {
        m_ran_pages[page].ran = false;  // a new emulator has translated nothing
    }
    m_ran.clear();
}

void X86Processor::close_engine() {
    m_count_hook = 0;  // uc_close ends every hook
    uc_context_free(m_clean_context);
    m_clean_context = nullptr;
    uc_close(m_uc);
    m_uc = nullptr;
}

// Code the emulator translated stays in its buffer when it is forgotten: a new program in the
// same place, a watch set or lifted, code rewritten by itself. Over many thousand program loads,
// or one long run of self-modifying code, the buffer would fill, and the emulator's own flush of
// a full buffer is not safe (it crashes the host). So after a while of forgetting, between runs,
// or of translating, whenever it stops (see on_translated), the emulator starts afresh.
void X86Processor::renew_engine_if_due() {
    if (m_forgotten >= renewal_due || translations_due_renewal()) {
        renew_engine();
    }
}

// Everything the emulator keeps is rebuilt from the machine, with the registers' 32-bit halves
// carried over, as a clean state does after an exception.
void X86Processor::renew_engine() {
    std::array<std::uint32_t, wide_register_ids.size()> wide{};
    read_wide_registers(wide);
    close_engine();
    open_engine();
    write_wide_registers(wide);
}

void X86Processor::read_wide_registers(std::array<std::uint32_t, wide_register_ids.size()>& wide) {
    std::array<void*, wide_register_ids.size()> pointers{};
    for (std::size_t i = 0; i < wide.size(); ++i) {
        pointers[i] = &wide[i];
    }
    std::array<int, wide_register_ids.size()> ids = wide_register_ids;
    check(uc_reg_read_batch(m_uc, ids.data(), pointers.data(), static_cast<int>(ids.size())), "reading the registers");
}

void X86Processor::write_wide_registers(std::array<std::uint32_t, wide_register_ids.size()>& wide) {
    std::array<void*, wide_register_ids.size()> pointers{};
    for (std::size_t i = 0; i < wide.size(); ++i) {
        pointers[i] = &wide[i];
    }
    std::array<int, wide_register_ids.size()> ids = wide_register_ids;
    check(uc_reg_write_batch(m_uc, ids.data(), pointers.data(), static_cast<int>(ids.size())), "loading the registers");
}

void X86Processor::check(uc_err error, const char* what) const {
    if (error != UC_ERR_OK) {
        throw MachineFault(std::string("x86 processor: ") + what + ": " + uc_strerror(error));
    }
}

std::unique_ptr<CodeRunnerState> X86Processor::save() const {
    if (m_depth != 0) {
        throw std::logic_error("the x86 processor's state cannot be kept while it runs");
    }
    auto saved = std::make_unique<Saved>();
    check(uc_context_alloc(m_uc, &saved->context), "keeping the processor state");
    check(uc_context_save(m_uc, saved->context), "keeping the processor state");
    saved->code = m_code;
    saved->counting = m_counting;
    saved->instructions = m_instructions;
    saved->observer = m_observer;
    return saved;
}

// The memory put back is native code's writing: the next run forgets the code translated from
// bytes that changed (forget_changed_code).
void X86Processor::restore(const CodeRunnerState& state) {
    if (m_depth != 0) {
        throw std::logic_error("the x86 processor cannot be put back while it runs");
    }
    const auto& saved = dynamic_cast<const Saved&>(state);
    check(uc_context_restore(m_uc, saved.context), "putting the processor state back");
    m_code = saved.code;
    if (saved.counting) {
        start_counting(saved.observer);
    } else {
        stop_counting();
    }
    m_instructions = saved.instructions;
    m_stubs_known = false;
    m_interrupt_pending = false;
    m_stop = Stop::none;
    m_error = nullptr;
}

// Maps unmapped pages [first, first + count) as the machine's pages are now, in runs.
//
// The first 64 KB again above 1 MB are a device that reads and writes the bytes below, not those
// bytes mapped a second time. The emulator keeps the code it translates from host bytes under
// whichever mapping of them it met last, so with two mappings it would forget some of that code
// or not depending on what ran before, and run stale code. A device holds no code the emulator
// can run: a program that jumps to FFFF:xxxx faults there (which no program under DOS with
// A20 off does); its data there reads and writes as below, and a write forgets the code of the
// bytes it changes.
void X86Processor::map_pages(std::uint32_t first, std::uint32_t count) {
    const Memory& memory = m_machine.memory();
    const auto source = [&](std::uint32_t page) -> const Memory::Page& { return memory.page(page % machine_pages); };
    const std::uint32_t end = first + count;
    for (std::uint32_t page = first; page < end;) {
        if (page >= machine_pages) {
            map_run(page, end - page);
            break;
        }
        const Memory::Page& start = source(page);
        std::uint32_t n = 1;
        for (; page + n < end && page + n != machine_pages; ++n) {
            const Memory::Page& next = source(page + n);
            const bool continues = start.host ? next.host == start.host + n * Memory::page_size
                                              : !next.host && next.device == start.device;
            if (!continues) {
                break;
            }
        }
        map_run(page, n);
        page += n;
    }
}

void X86Processor::map_run(std::uint32_t first, std::uint32_t count) {
    const std::uint64_t at = static_cast<std::uint64_t>(first) * Memory::page_size;
    const std::uint64_t size = static_cast<std::uint64_t>(count) * Memory::page_size;
    const std::uint32_t machine_page = first % machine_pages;
    const Memory::Page& source = m_machine.memory().page(machine_page);
    const bool wrapped = first >= machine_pages;
    if (source.host && !wrapped) {
        check(uc_mem_map_ptr(m_uc, at, size, UC_PROT_ALL, source.host), "mapping pages");
    } else {
        m_device_pages[first] = DevicePage{this, machine_page * Memory::page_size, wrapped};
        check(uc_mmio_map(m_uc, at, size, &on_device_read, &m_device_pages[first], &on_device_write,
                          &m_device_pages[first]),
              "mapping device pages");
    }
    m_runs[first] = count;
}

// The runs that hold a remapped page are unmapped and mapped again as the pages are now.
void X86Processor::remapped(std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t page = (first + i) % machine_pages;
        forget_counts(page, 1);
        if (page < wrapped_pages) {
            forget_counts(machine_pages + page, 1);
        }
    }
    std::map<std::uint32_t, std::uint32_t> gone;
    const auto take_run_of = [&](std::uint32_t page) {
        auto it = m_runs.upper_bound(page);
        if (it == m_runs.begin() || page >= std::prev(it)->first + std::prev(it)->second) {
            return;
        }
        --it;
        check(uc_mem_unmap(m_uc, static_cast<std::uint64_t>(it->first) * Memory::page_size,
                           static_cast<std::uint64_t>(it->second) * Memory::page_size),
              "unmapping pages");
        gone.insert(*it);
        m_runs.erase(it);
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t page = (first + i) % machine_pages;
        take_run_of(page);
        if (page < wrapped_pages) {
            take_run_of(machine_pages + page);
        }
    }
    for (const auto& [from, pages] : gone) {
        map_pages(from, pages);
    }
}

void X86Processor::note_ran(std::uint32_t page) {
    RanPage& r = m_ran_pages[page % processor_pages];
    if (r.ran) {
        return;
    }
    r.ran = true;
    m_ran.push_back(page % processor_pages);
    const std::uint8_t* host = m_machine.memory().page(page % machine_pages).host;
    r.device = host == nullptr;
    if (host) {
        if (!r.bytes) {
            r.bytes = std::make_unique<std::uint8_t[]>(Memory::page_size);
        }
        std::memcpy(r.bytes.get(), host, Memory::page_size);
    }
}

// The emulator sees the writes of x86 code to code it translated, not those of native code
// (a routine body, a test, a restore), which write the machine's bytes between runs. So before
// each run, a page that ran code and holds other bytes than when it began to (or a device's)
// has its translations forgotten, and is kept anew when it runs code again. Comparing a few
// pages costs less than translating them again after every change of memory.
void X86Processor::forget_changed_code() {
    for (std::size_t i = 0; i < m_ran.size();) {
        RanPage& r = m_ran_pages[m_ran[i]];
        const std::uint8_t* host = m_machine.memory().page(m_ran[i] % machine_pages).host;
        if (!r.device && host && std::memcmp(host, r.bytes.get(), Memory::page_size) == 0) {
            ++i;
            continue;
        }
        forget_code(m_ran[i] * Memory::page_size, Memory::page_size);
        r.ran = false;
        m_ran[i] = m_ran.back();
        m_ran.pop_back();
    }
}

// What x86 code wrote during a run to pages that ran code, the emulator saw and forgot the code
// of itself: their copies take it, so that only native code's writing shows at the next run.
// (Native code that puts back bytes x86 code had changed, as a restore does, would otherwise
// leave the code translated from the changed bytes in place.)
void X86Processor::keep_written_code() {
    for (const std::uint32_t number : m_ran) {
        RanPage& r = m_ran_pages[number];
        const std::uint8_t* host = m_machine.memory().page(number % machine_pages).host;
        if (!r.device && host && std::memcmp(host, r.bytes.get(), Memory::page_size) != 0) {
            std::memcpy(r.bytes.get(), host, Memory::page_size);
        }
    }
}

// The machine's byte at `address`, wrapping past 1 MB as the processor's addresses do.
std::uint8_t X86Processor::byte_at(std::uint32_t address) const {
    return m_machine.memory().read8(LinearAddress(address % (machine_pages * Memory::page_size)));
}

// Whether the instruction at `address` is a far call or jump through a register, as it is now.
bool X86Processor::is_far_through_register_at(std::uint32_t address) const {
    std::array<std::uint8_t, most_prefixes + 2> bytes{};
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = byte_at(address + i);
    }
    return begins_far_through_register(bytes);
}

void X86Processor::set_exits() {
    check(uc_ctl_set_exits(m_uc, m_exits.data(), m_exits.size()), "stopping at invalid opcodes");
}

// Where the first far call or jump through a register lies among the instructions from
// `address` on, within what the emulator translates as one block.
std::optional<std::uint32_t> X86Processor::far_through_register_from(std::uint32_t address) {
    constexpr std::uint32_t block_bytes = 512;
    std::array<std::uint8_t, block_bytes> bytes{};
    for (std::uint32_t i = 0; i < block_bytes; ++i) {
        bytes[i] = byte_at(address + i);
    }
    for (std::uint32_t at = 0; at < block_bytes;) {
        if (begins_far_through_register(std::span(bytes).subspan(at))) {
            return address + at;
        }
        ZydisDecodedInstruction instruction;
        if (!ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&m_decoder, nullptr, bytes.data() + at, block_bytes - at,
                                                        &instruction))) {
            return std::nullopt;
        }
        at += instruction.length;
    }
    return std::nullopt;
}

// The emulator aborted while it translated the block at the registers' CS:IP, none of whose
// instructions has run yet: it met a far call or jump through a register there. That emulator
// is done with. A fresh one gets the place as an exit too and runs the block again, which
// stops there and faults as an invalid opcode does, after the instructions before it; an
// abort with no such instruction is a fault of its own.
void X86Processor::aborted_translating(Registers& cpu) {
    store_registers(cpu);
    const std::uint32_t block = FarPtr::at(cpu.cs, cpu.ip).linear().value;
    const std::optional<std::uint32_t> invalid = far_through_register_from(block);
    renew_engine();
    if (!invalid || is_untranslatable_at(*invalid)) {
        throw MachineFault("x86 processor: the emulator failed to translate the code at " +
                           address_text(FarPtr::at(cpu.cs, cpu.ip)));
    }
    m_exits.insert(std::upper_bound(m_exits.begin(), m_exits.end(), *invalid), *invalid);
    set_exits();
    load_registers(cpu);
}

void X86Processor::forget_counts(std::uint32_t first_page, std::uint32_t pages) {
    for (std::uint32_t i = 0; i < pages; ++i) {
        ++m_page_epochs[(first_page + i) % processor_pages];
    }
}

void X86Processor::forget_code(std::uint32_t first, std::uint32_t size) {
    forget_counts(first >> Memory::page_shift,
                  ((first & (Memory::page_size - 1)) + size + Memory::page_size - 1) >> Memory::page_shift);
    m_forgotten += 1 + size / Memory::page_size;
    check(uc_ctl_remove_cache(m_uc, first, static_cast<std::uint64_t>(first) + size), "forgetting translated code");
}

// New code replaces whatever the emulator translated there before.
void X86Processor::add_code(LinearAddress first, std::uint32_t size, const std::string& name) {
    remove_code(first, size);
    m_code[first.value] = Code{first.value + size, name};
    forget_code(first.value, size);
}

void X86Processor::remove_code(LinearAddress first, std::uint32_t size) {
    const std::uint32_t end = first.value + size;
    std::map<std::uint32_t, Code> kept;
    for (const auto& [from, code] : m_code) {
        if (code.end <= first.value || from >= end) {
            kept[from] = code;
            continue;
        }
        if (from < first.value) {
            kept[from] = Code{first.value, code.program};
        }
        if (code.end > end) {
            kept[end] = code;
        }
    }
    m_code = std::move(kept);
}

bool X86Processor::holds_code(std::uint32_t address) const {
    return code_at(address) != nullptr;
}

// The instructions of the translated block at `address`, `size` bytes long, as they are in
// memory now; code that rewrites itself in place may count a few off, which a budget allows.
std::uint32_t X86Processor::block_instructions(std::uint32_t address, std::uint32_t size) {
    const std::uint64_t key = (static_cast<std::uint64_t>(address) << 32) | size;
    const std::uint32_t first_epoch = m_page_epochs[(address >> Memory::page_shift) % processor_pages];
    const std::uint32_t last_epoch = m_page_epochs[((address + size - 1) >> Memory::page_shift) % processor_pages];
    BlockCount& place = m_block_counts[block_slot(key)];
    if (place.block == key && place.first_epoch == first_epoch && place.last_epoch == last_epoch) {
        place.run = m_run_serial;
        return place.count;
    }
    std::vector<std::uint8_t>& bytes = m_block_bytes;  // kept: no allocation for every new block
    bytes.resize(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        bytes[i] = byte_at(address + i);
    }
    std::size_t at = 0;
    std::uint32_t count = 0;
    ZydisDecodedInstruction instruction;
    while (at < bytes.size() && ZYAN_SUCCESS(ZydisDecoderDecodeInstruction(&m_decoder, nullptr, bytes.data() + at,
                                                                           bytes.size() - at, &instruction))) {
        at += instruction.length;
        ++count;
    }
    const std::size_t left = bytes.size() - at;
    if (left > 0 || count == 0) {
        ++count;  // bytes the disassembler does not know: the emulator ran them as one more
    }
    place = BlockCount{key, count, first_epoch, last_epoch, m_run_serial};
    return count;
}

// Whether the block at `address` of `size` bytes ran since the outermost run began. A block that
// another took the place of in the table of counts is not known to have run, which makes a
// charge for translating it again a little lower, never higher.
bool X86Processor::ran_this_run(std::uint32_t address, std::uint32_t size) const {
    const std::uint64_t key = (static_cast<std::uint64_t>(address) << 32) | size;
    const BlockCount& place = m_block_counts[block_slot(key)];
    return place.block == key && place.run == m_run_serial;
}

// Instructions spent from inside the emulator: past the budget, it stops before the block at
// `address` runs.
void X86Processor::spend(std::uint64_t instructions, std::uint32_t address) {
    m_spent += instructions;
    if (m_spent > m_budget && !m_out_of_budget) {
        m_out_of_budget = true;
        m_budget_address = address;
        uc_emu_stop(m_uc);
    }
}

const X86Processor::Code* X86Processor::code_at(std::uint32_t address) const {
    const auto it = m_code.upper_bound(address);
    return it != m_code.begin() && address < std::prev(it)->second.end ? &std::prev(it)->second : nullptr;
}

// The program named is the one whose code ran out, or else the one the outermost run entered
// (code of a client that a service call reached).
void X86Processor::out_of_budget(std::optional<FarPtr> where) const {
    const std::uint32_t at = where ? where->linear().value : m_budget_address;
    const Code* code = code_at(at);
    if (code == nullptr) {
        code = code_at(m_entry);
    }
    const std::string program = code != nullptr ? code->program : "code of no program";
    // The block's address in the code segment of the moment, where it reaches that far.
    if (!where) {
        const std::uint16_t cs = m_machine.cpu().cs;
        const std::uint32_t offset = at - cs * 16u;
        where = offset <= 0xFFFF ? FarPtr::at(cs, static_cast<std::uint16_t>(offset))
                                 : FarPtr::at(static_cast<std::uint16_t>(at >> 4), at & 0xFu);
    }
    throw InstructionBudgetExhausted("x86 processor: the budget of " + std::to_string(m_budget) +
                                         " instructions ran out at " + address_text(*where) + " in " + program,
                                     m_budget);
}

void X86Processor::charge_native_call(FarPtr at) {
    m_spent += native_call_cost;
    if (m_spent > m_budget) {
        out_of_budget(at);  // where the call returns to
    }
}

void X86Processor::charge(std::uint64_t instructions, FarPtr where) {
    if (m_depth == 0) {
        return;
    }
    m_spent += instructions;
    if (m_spent > m_budget) {
        out_of_budget(where);
    }
}

void X86Processor::watch(std::uint32_t address) {
    auto [it, added] = m_watched.try_emplace(address, uc_hook{}, 0);
    if (added) {
        check(uc_hook_add(m_uc, &it->second.first, UC_HOOK_CODE, reinterpret_cast<void*>(&on_code), this, address,
                          address),
              "watching an address");
        // Code translated before the hook existed would run past it.
        forget_code(address, 1);
    }
    ++it->second.second;
}

void X86Processor::unwatch(std::uint32_t address) {
    const auto it = m_watched.find(address);
    if (it == m_watched.end() || --it->second.second > 0) {
        return;
    }
    uc_hook_del(m_uc, it->second.first);
    m_watched.erase(it);
    forget_code(address, 1);
}

// Every native routine's stub is watched, so that x86 code reaching it runs the C++ body.
void X86Processor::watch_stubs() {
    const NativeRoutines& routines = m_machine.routines();
    if (m_stubs_known && routines.generation() == m_stub_generation) {
        return;
    }
    std::set<std::uint32_t> now;
    routines.for_each_stub([&](LinearAddress a) { now.insert(a.value); });
    for (const std::uint32_t gone : m_stubs) {
        if (!now.contains(gone)) {
            unwatch(gone);
        }
    }
    for (const std::uint32_t added : now) {
        if (!m_stubs.contains(added)) {
            watch(added);
        }
    }
    m_stubs = std::move(now);
    m_stub_generation = routines.generation();
    m_stubs_known = true;
}

void X86Processor::load_registers(const Registers& r) {
    Registers copy = r;
    std::array<std::uint16_t*, 16> fields = register_fields(copy);
    std::array<int, 16> ids = register_ids;
    check(uc_reg_write_batch(m_uc, ids.data(), reinterpret_cast<void* const*>(fields.data()), 16),
          "loading the registers");
}

void X86Processor::store_registers(Registers& r) {
    std::array<std::uint16_t*, 16> fields = register_fields(r);
    std::array<int, 16> ids = register_ids;
    check(uc_reg_read_batch(m_uc, ids.data(), reinterpret_cast<void**>(fields.data()), 16), "reading the registers");
}

// QEMU remembers a processor exception until it delivers it; since the machine delivers it
// instead, the next one would count as a double fault. A saved clean state forgets it; the
// registers, with their 32-bit halves, are carried over.
void X86Processor::clear_exception_state() {
    std::array<std::uint32_t, wide_register_ids.size()> wide{};
    read_wide_registers(wide);
    check(uc_context_restore(m_uc, m_clean_context), "clearing the exception state");
    write_wide_registers(wide);
}

void X86Processor::stop(Stop why, std::uint64_t address) {
    // The instruction here does not run now: it is not counted.
    if (m_pending && m_pending->address == static_cast<std::uint32_t>(address)) {
        m_pending.reset();
        m_last_counted = no_address;
    }
    m_stop = why;
    m_stop_address = static_cast<std::uint32_t>(address);
    uc_emu_stop(m_uc);
}

bool X86Processor::run(Machine& machine, FarPtr entry, CodeEntry how) {
    if (&machine != &m_machine || (how != CodeEntry::client_call && !holds_code(entry.linear().value))) {
        return false;
    }
    if (m_depth == 0) {
        renew_engine_if_due();
    }
    const Outermost counting(*this, entry.linear());
    watch_stubs();
    Registers& cpu = machine.cpu();
    std::optional<ReturnWatch> return_watch;
    if (how != CodeEntry::jump) {
        const FarPtr back = machine.memory().read_far(FarPtr::at(cpu.ss, cpu.sp));
        return_watch.emplace(*this, ReturnPoint{back.linear().value, cpu.ss, static_cast<std::uint16_t>(cpu.sp + 4),
                                                static_cast<std::uint16_t>(cpu.sp + 6)});
    }
    cpu.cs = entry.segment;
    cpu.ip = entry.offset;
    load_registers(cpu);
    for (;;) {
        m_stop = Stop::none;
        const std::uint64_t begin = static_cast<std::uint64_t>(cpu.cs) * 16u + cpu.ip;
        forget_changed_code();
        ++m_translated;  // the first block of a run is translated without an edge to count
        EmulatorRun emulator{m_uc, begin, UC_ERR_OK};
        if (!run_catching_abort(&EmulatorRun::start, &emulator)) {
            aborted_translating(cpu);
            continue;
        }
        const uc_err error = emulator.error;
        keep_written_code();
        commit_counted();  // the last instruction of a run that no hook stopped
        if (m_error) {
            std::exception_ptr e = std::exchange(m_error, nullptr);
            std::rethrow_exception(e);
        }
        store_registers(cpu);
        if (m_out_of_budget) {
            out_of_budget();
        }
        if (m_stop != Stop::none) {
            // The emulator's IP is not brought up to date at a code hook: the hook's address is.
            cpu.ip = static_cast<std::uint16_t>(m_stop_address - cpu.cs * 16u);
        }
        const FarPtr at = FarPtr::at(cpu.cs, cpu.ip);
        if (error != UC_ERR_OK) {
            throw MachineFault("x86 processor: " + std::string(uc_strerror(error)) + " at " + address_text(at));
        }
        switch (m_stop) {
            case Stop::returned:
                return true;
            case Stop::interrupt:
                charge_native_call(m_interrupt_return);
                take_interrupt(cpu);
                break;
            case Stop::native_routine:
                charge_native_call(at);
                machine.enter_native_routine(at);
                break;
            case Stop::renewal:
                renew_engine();
                break;
            case Stop::none: {
                if (is_untranslatable_at(at.linear().value)) {
                    if (is_far_through_register_at(at.linear().value)) {
                        throw MachineFault("x86 processor: Invalid instruction (UC_ERR_INSN_INVALID) at " +
                                           address_text(at));
                    }
                    // Code since written over it: the place is no longer an exit.
                    m_exits.erase(std::lower_bound(m_exits.begin(), m_exits.end(), at.linear().value));
                    set_exits();
                    break;
                }
                const FarPtr before = at + 0xFFFFu;
                if (machine.memory().read8(before) == hlt_opcode) {
                    throw MachineFault("x86 processor: halted (HLT) at " + address_text(before));
                }
                throw MachineFault("x86 processor: stopped at " + address_text(at));
            }
        }
        watch_stubs();
        load_registers(cpu);
    }
}

// The interrupt the emulator raised, taken through the machine's vector table, with CS:IP at
// the return address: after INT n, or at the instruction that faulted.
void X86Processor::take_interrupt(Registers& cpu) {
    m_interrupt_pending = false;
    const std::uint8_t n = m_interrupt;
    cpu.cs = m_interrupt_return.segment;
    cpu.ip = m_interrupt_return.offset;
    if (is_contributory(n)) {
        clear_exception_state();
    }
    const FarPtr back = FarPtr::at(cpu.cs, cpu.ip);
    const bool software =
        m_machine.memory().read8(back + 0xFFFEu) == int_opcode && m_machine.memory().read8(back + 0xFFFFu) == n;
    m_machine.interrupt(n);
    // A divide error returns to the division itself, which would fault again at once.
    if (n == divide_error && !software && FarPtr::at(cpu.cs, cpu.ip) == back) {
        throw MachineFault(Machine::divide_handler_returned);
    }
}

void X86Processor::on_code(uc_engine* uc, std::uint64_t address, std::uint32_t, void* user) {
    auto& self = *static_cast<X86Processor*>(user);
    if (self.m_interrupt_pending && address == self.m_interrupt_trap) {
        self.stop(Stop::interrupt, address);
        return;
    }
    if (!self.m_returns.empty() && address == self.m_returns.back().address) {
        const ReturnPoint& point = self.m_returns.back();
        std::uint16_t ss = 0, sp = 0;
        uc_reg_read(uc, UC_X86_REG_SS, &ss);
        uc_reg_read(uc, UC_X86_REG_SP, &sp);
        if (ss == point.ss && (sp == point.sp_after_retf || sp == point.sp_after_iret)) {
            self.stop(Stop::returned, address);
            return;
        }
    }
    if (self.m_stubs.contains(static_cast<std::uint32_t>(address))) {
        self.stop(Stop::native_routine, address);
    }
}

void X86Processor::on_block(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* user) {
    auto& self = *static_cast<X86Processor*>(user);
    const auto first = static_cast<std::uint32_t>(address);
    self.note_ran(first >> Memory::page_shift);
    self.note_ran((first + size - 1) >> Memory::page_shift);
    if (address == self.m_interrupt_trap) {
        return;  // where the machine takes over an interrupt: none of the program's instructions
    }
    // Code that runs on past offset FFFFh of its segment: a 386 faults on fetching it (the real
    // mode segment limit), while the emulator goes on past it or wraps its IP depending on
    // whether it stopped in between, so a run that strays there ends here, the same way on every
    // machine.
    // (The emulator's IP is not brought up to date at a hook; its CS is, as a far transfer ends
    // a block.)
    std::uint16_t cs = 0;
    uc_reg_read(uc, UC_X86_REG_CS, &cs);
    const std::uint32_t ip = static_cast<std::uint32_t>(address) - cs * 16u;
    if (ip + size > 0x10000u) {
        self.m_error = std::make_exception_ptr(
            MachineFault("x86 processor: code runs past the end of its segment at " +
                         address_text(FarPtr::at(cs, static_cast<std::uint16_t>(ip > 0xFFFFu ? 0xFFFFu : ip)))));
        uc_emu_stop(uc);
        return;
    }
    try {
        const std::uint32_t instructions = self.block_instructions(static_cast<std::uint32_t>(address), size);
        self.spend(instructions, static_cast<std::uint32_t>(address));
        self.m_machine.clock().spend_instructions(instructions);  // may tell a refresh, which may stop the run
    } catch (...) {
        self.m_error = std::current_exception();
        uc_emu_stop(uc);
    }
}

// A block is about to be translated for the first time since the emulator started, or since it
// forgot the last translation. Past the renewal's due, the emulator stops before the block runs
// and starts afresh there; not at the interrupt trap, whose stop is due first.
void X86Processor::on_translated(uc_engine*, uc_tb* block, uc_tb*, void* user) {
    auto& self = *static_cast<X86Processor*>(user);
    ++self.m_translated;
    self.m_translated_bytes += block->size;
    if (self.m_depth > 0 && self.ran_this_run(static_cast<std::uint32_t>(block->pc), block->size)) {
        self.spend(retranslation_cost, static_cast<std::uint32_t>(block->pc));
    }
    if (self.translations_due_renewal() && self.m_stop == Stop::none && !self.m_interrupt_pending) {
        self.stop(Stop::renewal, block->pc);
    }
}

void X86Processor::start_counting(Observer observer) {
    stop_counting();
    m_instructions = 0;
    m_last_counted = no_address;
    m_pending.reset();
    m_observer = std::move(observer);
    m_counting = true;
    add_count_hook();
    // Code translated before the hook existed would run uncounted.
    check(uc_ctl_flush_tlb(m_uc), "forgetting translated code");
}

void X86Processor::add_count_hook() {
    check(uc_hook_add(m_uc, &m_count_hook, UC_HOOK_CODE, reinterpret_cast<void*>(&on_counted), this, 1, 0),
          "counting instructions");
}

void X86Processor::stop_counting() {
    if (!m_counting) {
        return;
    }
    uc_hook_del(m_uc, m_count_hook);
    m_count_hook = 0;
    m_counting = false;
    m_observer = {};
    check(uc_ctl_flush_tlb(m_uc), "forgetting translated code");
}

// An instruction is counted once the next one begins: the emulator stops at an address
// before the instruction there runs (a native routine's stub, a return into native code, the
// interrupt trap), and that one is then dropped (see stop).
void X86Processor::on_counted(uc_engine*, std::uint64_t address, std::uint32_t size, void* user) {
    auto& self = *static_cast<X86Processor*>(user);
    if (self.m_stop != Stop::none) {
        return;  // a hook of this address already stops the emulator before it runs
    }
    self.commit_counted();
    const auto at = static_cast<std::uint32_t>(address);
    // Nothing but a repetition comes back to the same address at once (a jump to itself would
    // never end), so the instruction just counted is not counted again.
    self.m_pending = Counted{at, size, at == self.m_last_counted};
    self.m_last_counted = at;
}

void X86Processor::commit_counted() {
    if (!m_pending) {
        return;
    }
    if (!m_pending->again) {
        ++m_instructions;
    }
    if (m_observer) {
        m_observer(LinearAddress(m_pending->address), m_pending->length, m_pending->again);
    }
    m_pending.reset();
}

void X86Processor::on_interrupt(uc_engine* uc, std::uint32_t number, void* user) {
    auto& self = *static_cast<X86Processor*>(user);
    std::uint16_t cs = 0, ip = 0;
    uc_reg_read(uc, UC_X86_REG_CS, &cs);
    uc_reg_read(uc, UC_X86_REG_IP, &ip);
    self.m_interrupt = static_cast<std::uint8_t>(number);
    self.m_interrupt_return = FarPtr::at(cs, ip);
    self.m_interrupt_pending = true;
    constexpr FarPtr trap = FarPtr::at(memory_map::system_stub_segment, memory_map::x86_interrupt_trap);
    uc_reg_write(uc, UC_X86_REG_CS, &trap.segment);
    uc_reg_write(uc, UC_X86_REG_IP, &trap.offset);
}

void X86Processor::on_out(uc_engine* uc, std::uint32_t port, int size, std::uint32_t value, void* user) {
    auto& self = *static_cast<X86Processor*>(user);
    try {
        std::uint32_t eflags = 0;
        uc_reg_read(uc, UC_X86_REG_EFLAGS, &eflags);
        Registers& cpu = self.m_machine.cpu();
        cpu.flags = static_cast<std::uint16_t>((cpu.flags & ~flag::interrupt) | (eflags & flag::interrupt));
        const auto p = static_cast<std::uint16_t>(port);
        if (size == 1) {
            self.m_machine.out8(p, static_cast<std::uint8_t>(value));
        } else if (size == 2) {
            self.m_machine.out16(p, static_cast<std::uint16_t>(value));
        } else {
            self.m_machine.out16(p, static_cast<std::uint16_t>(value));
            self.m_machine.out16(static_cast<std::uint16_t>(p + 2), static_cast<std::uint16_t>(value >> 16));
        }
    } catch (...) {
        self.m_error = std::current_exception();
        uc_emu_stop(uc);
    }
}

std::uint32_t X86Processor::on_in(uc_engine* uc, std::uint32_t port, int size, void* user) {
    auto& self = *static_cast<X86Processor*>(user);
    try {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(size); ++i) {
            value |= static_cast<std::uint32_t>(self.m_machine.in8(static_cast<std::uint16_t>(port + i))) << (8 * i);
        }
        return value;
    } catch (...) {
        self.m_error = std::current_exception();
        uc_emu_stop(uc);
        return 0xFFFFFFFF;
    }
}

std::uint64_t X86Processor::on_device_read(uc_engine* uc, std::uint64_t offset, unsigned size, void* user) {
    const auto& page = *static_cast<DevicePage*>(user);
    try {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size; ++i) {
            const LinearAddress a(page.machine_base + static_cast<std::uint32_t>(offset) + i);
            value |= static_cast<std::uint64_t>(page.processor->m_machine.memory().read8(a)) << (8 * i);
        }
        return value;
    } catch (...) {
        page.processor->m_error = std::current_exception();
        uc_emu_stop(uc);
        return 0;
    }
}

void X86Processor::on_device_write(uc_engine* uc, std::uint64_t offset, unsigned size, std::uint64_t value,
                                   void* user) {
    const auto& page = *static_cast<DevicePage*>(user);
    try {
        for (unsigned i = 0; i < size; ++i) {
            const LinearAddress a(page.machine_base + static_cast<std::uint32_t>(offset) + i);
            page.processor->m_machine.memory().write8(a, static_cast<std::uint8_t>(value >> (8 * i)));
        }
        const std::uint32_t below = page.machine_base + static_cast<std::uint32_t>(offset);
        const auto& ran = page.processor->m_ran_pages;
        if (page.wrapped &&
            (ran[below >> Memory::page_shift].ran || ran[(below + size - 1) >> Memory::page_shift].ran)) {
            page.processor->forget_code(below, size);
        }
    } catch (...) {
        page.processor->m_error = std::current_exception();
        uc_emu_stop(uc);
    }
}

}  // namespace

void install_x86_processor(Machine& machine, std::uint64_t instruction_budget) {
    machine.set_code_runner(std::make_unique<X86Processor>(machine, instruction_budget));
}

InstructionCounting* instruction_counting(Machine& machine) {
    return dynamic_cast<X86Processor*>(machine.code_runner());
}

}  // namespace lumo3d::pc98
