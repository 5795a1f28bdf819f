// The 80386 clock estimate: instruction forms against the clocks of Intel's 80386 timing
// table (real-address mode), and a routine run on the x86 processor against its sum.

#include "pc98/cycle_estimate.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated/x86_programs.hpp"
#include "pc98/dos/dos.hpp"

namespace lumo3d::pc98 {
namespace {

struct FormCase {
    const char* form;
    std::vector<std::uint8_t> bytes;
    std::uint64_t clocks;  // as the table gives them
    bool taken = false;
    std::uint32_t repetitions = 0;
    std::uint32_t next_components = 0;
};

// Each line: the form, its encoding, the table's clocks for it.
const std::vector<FormCase>& form_cases() {
    static const std::vector<FormCase> cases = {
        {"ADD r16, r16", {0x01, 0xD8}, 2},
        {"ADD m16, r16", {0x01, 0x07}, 7},
        {"ADD r16, m16", {0x03, 0x07}, 6},
        {"ADD r16, [BX+SI] (two registers: +1)", {0x03, 0x00}, 7},
        {"ADD r/m16, imm8", {0x83, 0xC0, 0x05}, 2},
        {"ADD m16, imm8", {0x83, 0x07, 0x05}, 7},
        {"CMP m16, r16", {0x39, 0x07}, 5},
        {"CMP r16, m16", {0x3B, 0x07}, 6},
        {"MOV r16, m16", {0x8B, 0x47, 0x08}, 4},
        {"MOV m16, r16", {0x89, 0x07}, 2},
        {"MOV r16, m16 with ES: (prefixes add nothing)", {0x26, 0x8B, 0x07}, 4},
        {"ADD r32, r32 (operand-size prefix)", {0x66, 0x01, 0xD8}, 2},
        {"MOV Sreg, r16", {0x8E, 0xD8}, 2},
        {"MOV Sreg, m16", {0x8E, 0x1F}, 5},
        {"MOVZX r16, m8", {0x0F, 0xB6, 0x07}, 6},
        {"LEA r16, [BX+SI+4]", {0x8D, 0x40, 0x04}, 2},
        {"INC r16", {0x40}, 2},
        {"INC m16", {0xFF, 0x07}, 6},
        {"SHL r16, 1", {0xD1, 0xE0}, 3},
        {"SHL m16, CL", {0xD3, 0x27}, 7},
        {"RCR r16, 1", {0xD1, 0xD8}, 9},
        {"PUSH r16", {0x50}, 2},
        {"POP r16", {0x58}, 4},
        {"POP DS, real mode", {0x1F}, 7},
        {"MUL r8, its longest", {0xF6, 0xE3}, 14},
        {"MUL r16, its longest", {0xF7, 0xE3}, 22},
        {"IMUL r16, m16, its longest", {0x0F, 0xAF, 0x07}, 25},
        {"DIV r16", {0xF7, 0xF3}, 22},
        {"IDIV r16", {0xF7, 0xFB}, 27},
        {"IDIV m32", {0x66, 0xF7, 0x3F}, 46},
        {"CWD", {0x99}, 2},
        {"LES r16, m16:16, real mode", {0xC4, 0x07}, 7},
        {"Jcc rel8 taken, m = 3", {0x74, 0x05}, 10, true, 0, 3},
        {"Jcc rel8 not taken", {0x74, 0x05}, 3, false},
        {"Jcc rel16 taken, m = 2", {0x0F, 0x84, 0x00, 0x10}, 9, true, 0, 2},
        {"JMP rel16, m = 1", {0xE9, 0x00, 0x10}, 8, true, 0, 1},
        {"JMP ptr16:16, real mode, m = 2", {0xEA, 0x00, 0x00, 0x00, 0x20}, 14, true, 0, 2},
        {"CALL rel16, m = 3", {0xE8, 0x00, 0x10}, 10, true, 0, 3},
        {"CALL r/m16 (memory), m = 1", {0xFF, 0x17}, 11, true, 0, 1},
        {"CALL ptr16:16, real mode, m = 2", {0x9A, 0x00, 0x00, 0x00, 0x20}, 19, true, 0, 2},
        {"CALL m16:16, real mode, m = 2", {0xFF, 0x1F}, 24, true, 0, 2},
        {"RET near, m = 2", {0xC3}, 12, true, 0, 2},
        {"RET far, real mode, m = 2", {0xCB}, 20, true, 0, 2},
        {"RETF imm16, real mode, m = 1", {0xCA, 0x04, 0x00}, 19, true, 0, 1},
        {"LOOP taken, m = 2", {0xE2, 0xFC}, 13, true, 0, 2},
        {"JCXZ not taken", {0xE3, 0x02}, 5, false},
        {"INT imm8, real mode", {0xCD, 0x21}, 37},
        {"IRET, real mode", {0xCF}, 22},
        {"MOVSB", {0xA4}, 7},
        {"REP MOVSB, CX = 10", {0xF3, 0xA4}, 45, false, 10},
        {"REP STOSW, CX = 4", {0xF3, 0xAB}, 25, false, 4},
        {"REP STOSW, CX = 0", {0xF3, 0xAB}, 5, false, 0},
        {"REPE CMPSB, 3 compared", {0xF3, 0xA6}, 32, false, 3},
        {"OUT imm8, AL, real mode", {0xE6, 0x7C}, 10},
        {"IN AL, DX, real mode", {0xEC}, 13},
        {"CLI", {0xFA}, 3},
        {"ENTER imm16, 0", {0xC8, 0x08, 0x00, 0x00}, 10},
        {"LEAVE", {0xC9}, 4},
    };
    return cases;
}

TEST(CycleEstimate, InstructionFormsTakeTheClocksOfThe80386Table) {
    for (const FormCase& c : form_cases()) {
        const InstructionTiming timing = instruction_timing(c.bytes);
        EXPECT_NE(timing.kind, TimingKind::unknown) << c.form;
        EXPECT_EQ(timing.length, c.bytes.size()) << c.form;
        EXPECT_EQ(clocks_of(timing, c.taken, c.repetitions, c.next_components), c.clocks) << c.form;
    }
}

// The `m` of a transfer: every prefix and opcode byte, the ModR/M and SIB bytes, the
// displacement as one and the immediate as one.
TEST(CycleEstimate, AnInstructionsComponentsCountItsBytesButDataAsOne) {
    struct ComponentCase {
        const char* form;
        std::vector<std::uint8_t> bytes;
        std::uint32_t components;
    };
    const std::vector<ComponentCase> cases = {
        {"INC AX", {0x40}, 1},
        {"ADD AX, BX", {0x01, 0xD8}, 2},
        {"MOV AX, [BX+1234h]", {0x8B, 0x87, 0x34, 0x12}, 3},
        {"MOV EAX, 12345678h", {0x66, 0xB8, 0x78, 0x56, 0x34, 0x12}, 3},
        {"MOV WORD ES:[BX+2], 5", {0x26, 0xC7, 0x47, 0x02, 0x05, 0x00}, 5},
        {"MOVZX AX, BYTE [BX]", {0x0F, 0xB6, 0x07}, 3},
    };
    for (const ComponentCase& c : cases) {
        EXPECT_EQ(instruction_timing(c.bytes).components, c.components) << c.form;
    }
}

TEST(CycleEstimate, BytesThatDoNotDecodeAreAnUnknownFormOfOneByte) {
    const std::vector<std::uint8_t> truncated = {0x0F};
    const InstructionTiming timing = instruction_timing(truncated);
    EXPECT_EQ(timing.kind, TimingKind::unknown);
    EXPECT_EQ(timing.length, 1u);
}

// TIMED.COM's routine on INT 6Dh, line by line from the table (tests/pc98/x86/timed.asm):
// 2 + 3 × 7 + 2 × 13 + 11 + 2 + 25 + 2 + 10 + 4 + 2 + 3 + 22 + 22.
constexpr std::uint64_t timed_routine_clocks = 152;
constexpr std::uint64_t timed_routine_instructions = 16;

class CycleEstimateOnTheProcessor : public ::testing::Test {
protected:
    CycleEstimateOnTheProcessor() {
        install_x86_processor(m);
        m.dos().set_program_folder(x86_program_folder);
    }
    void run_timed_routine() {
        m.cpu().ds = 0x4000;
        m.cpu().bx = 0;
        m.cpu().si = 0;
        m.cpu().es = 0x5000;
        m.cpu().di = 0;
        m.interrupt(0x6D);
    }
    Machine m;
};

TEST_F(CycleEstimateOnTheProcessor, ARoutineTakesTheSumOfItsLinesFromTheTable) {
    const auto status = m.dos().run_command("TIMED");
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(status->how, Termination::resident);
    InstructionCounting& counting = *instruction_counting(m);
    CycleEstimate estimate(m.memory());
    counting.start_counting(estimate.observer());
    run_timed_routine();
    counting.stop_counting();
    estimate.finish();
    EXPECT_EQ(counting.instructions(), timed_routine_instructions);
    EXPECT_EQ(estimate.instructions(), timed_routine_instructions);
    EXPECT_EQ(estimate.clocks(), timed_routine_clocks);
    EXPECT_EQ(estimate.unknown_forms(), 0u);

    // Again from the decoded forms it keeps, and again after the code changed under them:
    // the IRET at the end becomes a RETF 2 (18 + m, m = 1 as the last instruction, instead of 22).
    estimate.reset();
    counting.start_counting(estimate.observer());
    run_timed_routine();
    counting.stop_counting();
    estimate.finish();
    EXPECT_EQ(estimate.clocks(), timed_routine_clocks);

    const FarPtr vector = m.vector(0x6D);
    FarPtr iret = vector;
    while (m.memory().read8(iret) != 0xCF) {
        iret = iret + 1;
    }
    // RETF 2 takes the flags off as IRET would, leaving the caller's flags as they are.
    m.memory().write8(iret, 0xCA);
    m.memory().write8(iret + 1, 0x02);
    m.memory().write8(iret + 2, 0x00);
    m.code_runner()->add_code(iret.linear(), 3, "TIMED");  // new code: the emulator forgets what it translated
    estimate.reset();
    counting.start_counting(estimate.observer());
    run_timed_routine();
    counting.stop_counting();
    estimate.finish();
    EXPECT_EQ(estimate.clocks(), timed_routine_clocks - 22 + 19);
}

}  // namespace
}  // namespace lumo3d::pc98
