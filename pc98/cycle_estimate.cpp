#include "pc98/cycle_estimate.hpp"

#include <Zydis/Zydis.h>

#include <algorithm>
#include <array>
#include <optional>

namespace lumo3d::pc98 {

namespace {

// The longest x86 instruction.
constexpr std::uint32_t longest_instruction = 15;
// What a form missing from the table is guessed at, register and memory operand.
constexpr std::uint32_t guess_register = 2;
constexpr std::uint32_t guess_memory = 6;

// The operands of an instruction as the table tells its forms apart.
struct Shape {
    bool memory = false;        // an explicit memory operand (not LEA's address)
    bool memory_first = false;  // the memory operand is the destination
    bool immediate = false;
    bool segment_register = false;
    bool two_registers = false;  // the address adds two general registers
    unsigned width = 16;         // operand width in bits
};

Shape shape_of(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* operands) {
    Shape s;
    s.width = insn.operand_width;
    for (std::uint8_t i = 0; i < insn.operand_count_visible; ++i) {
        const ZydisDecodedOperand& op = operands[i];
        if (op.type == ZYDIS_OPERAND_TYPE_MEMORY && op.mem.type == ZYDIS_MEMOP_TYPE_MEM) {
            s.memory = true;
            s.memory_first = s.memory_first || i == 0;
            s.two_registers = op.mem.base != ZYDIS_REGISTER_NONE && op.mem.index != ZYDIS_REGISTER_NONE;
        } else if (op.type == ZYDIS_OPERAND_TYPE_IMMEDIATE) {
            s.immediate = true;
        } else if (op.type == ZYDIS_OPERAND_TYPE_REGISTER &&
                   ZydisRegisterGetClass(op.reg.value) == ZYDIS_REGCLASS_SEGMENT) {
            s.segment_register = true;
        }
    }
    return s;
}

constexpr InstructionTiming fixed(std::uint32_t clocks) {
    return InstructionTiming{TimingKind::fixed, clocks, 0, 0, 0, 0};
}
constexpr InstructionTiming transfer(std::uint32_t clocks) {
    return InstructionTiming{TimingKind::transfer, clocks, 0, 0, 0, 0};
}
constexpr InstructionTiming branch(std::uint32_t taken, std::uint32_t not_taken) {
    return InstructionTiming{TimingKind::branch, taken, not_taken, 0, 0, 0};
}
constexpr InstructionTiming repeated(std::uint32_t clocks, std::uint32_t per_repetition) {
    return InstructionTiming{TimingKind::repeated, clocks, 0, per_repetition, 0, 0};
}

// Register or memory form.
constexpr InstructionTiming by_operand(const Shape& s, std::uint32_t reg, std::uint32_t mem) {
    return fixed(s.memory ? mem : reg);
}

// The multiply and divide clocks by operand width (8, 16, 32), register and memory form.
struct WidthClocks {
    std::array<std::uint32_t, 3> reg;
    std::array<std::uint32_t, 3> mem;
};
InstructionTiming by_width(const Shape& s, const WidthClocks& w) {
    const std::size_t i = s.width <= 8 ? 0 : s.width <= 16 ? 1 : 2;
    return fixed(s.memory ? w.mem[i] : w.reg[i]);
}

// Multiplies finish early for small multipliers (9 to 14, 22 or 38 clocks); the operands
// are not known here, so every multiply counts its longest time.
constexpr WidthClocks multiply = {{14, 22, 38}, {17, 25, 41}};
constexpr WidthClocks divide = {{14, 22, 38}, {17, 25, 41}};
constexpr WidthClocks signed_divide = {{19, 27, 43}, {22, 30, 46}};

// The string instructions, once and under a repeat prefix: base + per repetition.
struct StringClocks {
    std::uint32_t once;
    std::uint32_t repeat_base;
    std::uint32_t per_repetition;
};

std::optional<StringClocks> string_clocks(ZydisMnemonic m) {
    switch (m) {
        case ZYDIS_MNEMONIC_MOVSB:
        case ZYDIS_MNEMONIC_MOVSW:
        case ZYDIS_MNEMONIC_MOVSD:
            return StringClocks{7, 5, 4};
        case ZYDIS_MNEMONIC_STOSB:
        case ZYDIS_MNEMONIC_STOSW:
        case ZYDIS_MNEMONIC_STOSD:
            return StringClocks{4, 5, 5};
        // REP LODS has no line of its own in the table: taken as REP MOVS.
        case ZYDIS_MNEMONIC_LODSB:
        case ZYDIS_MNEMONIC_LODSW:
        case ZYDIS_MNEMONIC_LODSD:
            return StringClocks{5, 5, 4};
        case ZYDIS_MNEMONIC_CMPSB:
        case ZYDIS_MNEMONIC_CMPSW:
        case ZYDIS_MNEMONIC_CMPSD:
            return StringClocks{10, 5, 9};
        case ZYDIS_MNEMONIC_SCASB:
        case ZYDIS_MNEMONIC_SCASW:
        case ZYDIS_MNEMONIC_SCASD:
            return StringClocks{7, 5, 8};
        case ZYDIS_MNEMONIC_INSB:
        case ZYDIS_MNEMONIC_INSW:
        case ZYDIS_MNEMONIC_INSD:
            return StringClocks{15, 13, 6};
        case ZYDIS_MNEMONIC_OUTSB:
        case ZYDIS_MNEMONIC_OUTSW:
        case ZYDIS_MNEMONIC_OUTSD:
            return StringClocks{14, 5, 12};
        default:
            return std::nullopt;
    }
}

bool is_conditional_jump(ZydisMnemonic m) {
    switch (m) {
        case ZYDIS_MNEMONIC_JB:
        case ZYDIS_MNEMONIC_JBE:
        case ZYDIS_MNEMONIC_JL:
        case ZYDIS_MNEMONIC_JLE:
        case ZYDIS_MNEMONIC_JNB:
        case ZYDIS_MNEMONIC_JNBE:
        case ZYDIS_MNEMONIC_JNL:
        case ZYDIS_MNEMONIC_JNLE:
        case ZYDIS_MNEMONIC_JNO:
        case ZYDIS_MNEMONIC_JNP:
        case ZYDIS_MNEMONIC_JNS:
        case ZYDIS_MNEMONIC_JNZ:
        case ZYDIS_MNEMONIC_JO:
        case ZYDIS_MNEMONIC_JP:
        case ZYDIS_MNEMONIC_JS:
        case ZYDIS_MNEMONIC_JZ:
            return true;
        default:
            return false;
    }
}

bool is_far_pointer(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* operands) {
    return insn.operand_count_visible > 0 && operands[0].type == ZYDIS_OPERAND_TYPE_POINTER;
}

// The real-mode clocks of an instruction form, from the 80386 table.
InstructionTiming table_timing(const ZydisDecodedInstruction& insn, const ZydisDecodedOperand* operands) {
    const Shape s = shape_of(insn, operands);
    switch (insn.mnemonic) {
        case ZYDIS_MNEMONIC_ADD:
        case ZYDIS_MNEMONIC_ADC:
        case ZYDIS_MNEMONIC_SUB:
        case ZYDIS_MNEMONIC_SBB:
        case ZYDIS_MNEMONIC_AND:
        case ZYDIS_MNEMONIC_OR:
        case ZYDIS_MNEMONIC_XOR:
            return fixed(!s.memory ? 2 : s.memory_first ? 7 : 6);
        case ZYDIS_MNEMONIC_CMP:
            return fixed(!s.memory ? 2 : s.memory_first ? 5 : 6);
        case ZYDIS_MNEMONIC_TEST:
            return by_operand(s, 2, 5);
        case ZYDIS_MNEMONIC_MOV:
            if (s.segment_register) {
                // MOV Sreg, r/m 2/5; MOV r/m, Sreg 2/2 (real mode).
                const bool to_segment = operands[0].type == ZYDIS_OPERAND_TYPE_REGISTER &&
                                        ZydisRegisterGetClass(operands[0].reg.value) == ZYDIS_REGCLASS_SEGMENT;
                return fixed(to_segment && s.memory ? 5 : 2);
            }
            return fixed(s.memory && !s.memory_first ? 4 : 2);
        case ZYDIS_MNEMONIC_MOVZX:
        case ZYDIS_MNEMONIC_MOVSX:
            return by_operand(s, 3, 6);
        case ZYDIS_MNEMONIC_LEA:
            return fixed(2);
        case ZYDIS_MNEMONIC_XCHG:
            return by_operand(s, 3, 5);
        case ZYDIS_MNEMONIC_INC:
        case ZYDIS_MNEMONIC_DEC:
        case ZYDIS_MNEMONIC_NEG:
        case ZYDIS_MNEMONIC_NOT:
            return by_operand(s, 2, 6);
        case ZYDIS_MNEMONIC_PUSH:
            return by_operand(s, 2, 5);
        case ZYDIS_MNEMONIC_POP:
            return fixed(s.segment_register ? 7 : s.memory ? 5 : 4);
        case ZYDIS_MNEMONIC_PUSHA:
        case ZYDIS_MNEMONIC_PUSHAD:
            return fixed(18);
        case ZYDIS_MNEMONIC_POPA:
        case ZYDIS_MNEMONIC_POPAD:
            return fixed(24);
        case ZYDIS_MNEMONIC_PUSHF:
        case ZYDIS_MNEMONIC_PUSHFD:
            return fixed(4);
        case ZYDIS_MNEMONIC_POPF:
        case ZYDIS_MNEMONIC_POPFD:
            return fixed(5);
        case ZYDIS_MNEMONIC_SHL:
        case ZYDIS_MNEMONIC_SAR:
        case ZYDIS_MNEMONIC_SHR:
        case ZYDIS_MNEMONIC_ROL:
        case ZYDIS_MNEMONIC_ROR:
        case ZYDIS_MNEMONIC_SHLD:
        case ZYDIS_MNEMONIC_SHRD:
            return by_operand(s, 3, 7);
        case ZYDIS_MNEMONIC_RCL:
        case ZYDIS_MNEMONIC_RCR:
            return by_operand(s, 9, 10);
        case ZYDIS_MNEMONIC_MUL:
        case ZYDIS_MNEMONIC_IMUL:
            return by_width(s, multiply);
        case ZYDIS_MNEMONIC_DIV:
            return by_width(s, divide);
        case ZYDIS_MNEMONIC_IDIV:
            return by_width(s, signed_divide);
        case ZYDIS_MNEMONIC_CBW:
        case ZYDIS_MNEMONIC_CWDE:
            return fixed(3);
        case ZYDIS_MNEMONIC_CWD:
        case ZYDIS_MNEMONIC_CDQ:
            return fixed(2);
        case ZYDIS_MNEMONIC_JMP:
            if (is_far_pointer(insn, operands)) {
                return transfer(12);
            }
            if (insn.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR) {
                return transfer(17);
            }
            return transfer(s.memory ? 10 : 7);
        case ZYDIS_MNEMONIC_CALL:
            if (is_far_pointer(insn, operands)) {
                return transfer(17);
            }
            if (insn.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR) {
                return transfer(22);
            }
            return transfer(s.memory ? 10 : 7);
        case ZYDIS_MNEMONIC_RET:
            return transfer(insn.meta.branch_type == ZYDIS_BRANCH_TYPE_FAR ? 18 : 10);
        case ZYDIS_MNEMONIC_LOOP:
        case ZYDIS_MNEMONIC_LOOPE:
        case ZYDIS_MNEMONIC_LOOPNE:
            // The table gives 11+m; a loop that falls through refills no queue: 11.
            return branch(11, 11);
        case ZYDIS_MNEMONIC_JCXZ:
        case ZYDIS_MNEMONIC_JECXZ:
            return branch(9, 5);
        case ZYDIS_MNEMONIC_INT:
            return fixed(37);
        case ZYDIS_MNEMONIC_INT3:
            return fixed(33);
        case ZYDIS_MNEMONIC_INTO:
            return branch(35, 3);
        case ZYDIS_MNEMONIC_IRET:
        case ZYDIS_MNEMONIC_IRETD:
            return fixed(22);
        case ZYDIS_MNEMONIC_ENTER: {
            const auto level = static_cast<std::uint32_t>(operands[1].imm.value.u & 0x1F);
            return fixed(level == 0 ? 10 : level == 1 ? 12 : 15 + 4 * (level - 1));
        }
        case ZYDIS_MNEMONIC_LEAVE:
            return fixed(4);
        case ZYDIS_MNEMONIC_LDS:
        case ZYDIS_MNEMONIC_LES:
        case ZYDIS_MNEMONIC_LFS:
        case ZYDIS_MNEMONIC_LGS:
        case ZYDIS_MNEMONIC_LSS:
            return fixed(7);
        case ZYDIS_MNEMONIC_CLC:
        case ZYDIS_MNEMONIC_STC:
        case ZYDIS_MNEMONIC_CMC:
        case ZYDIS_MNEMONIC_CLD:
        case ZYDIS_MNEMONIC_STD:
        case ZYDIS_MNEMONIC_LAHF:
            return fixed(2);
        case ZYDIS_MNEMONIC_CLI:
        case ZYDIS_MNEMONIC_STI:
        case ZYDIS_MNEMONIC_SAHF:
        case ZYDIS_MNEMONIC_NOP:
            return fixed(3);
        case ZYDIS_MNEMONIC_XLAT:
        case ZYDIS_MNEMONIC_HLT:
            return fixed(5);
        case ZYDIS_MNEMONIC_SETB:
        case ZYDIS_MNEMONIC_SETBE:
        case ZYDIS_MNEMONIC_SETL:
        case ZYDIS_MNEMONIC_SETLE:
        case ZYDIS_MNEMONIC_SETNB:
        case ZYDIS_MNEMONIC_SETNBE:
        case ZYDIS_MNEMONIC_SETNL:
        case ZYDIS_MNEMONIC_SETNLE:
        case ZYDIS_MNEMONIC_SETNO:
        case ZYDIS_MNEMONIC_SETNP:
        case ZYDIS_MNEMONIC_SETNS:
        case ZYDIS_MNEMONIC_SETNZ:
        case ZYDIS_MNEMONIC_SETO:
        case ZYDIS_MNEMONIC_SETP:
        case ZYDIS_MNEMONIC_SETS:
        case ZYDIS_MNEMONIC_SETZ:
            return by_operand(s, 4, 5);
        case ZYDIS_MNEMONIC_BT:
            return fixed(!s.memory ? 3 : s.immediate ? 6 : 12);
        case ZYDIS_MNEMONIC_BTS:
        case ZYDIS_MNEMONIC_BTR:
        case ZYDIS_MNEMONIC_BTC:
            return fixed(!s.memory ? 6 : s.immediate ? 8 : 13);
        case ZYDIS_MNEMONIC_BSF:
        case ZYDIS_MNEMONIC_BSR:
            // 10 + 3n, n the bit found: taken as half the operand width.
            return fixed(10 + 3 * (s.width / 2));
        case ZYDIS_MNEMONIC_IN:
            return fixed(s.immediate ? 12 : 13);
        case ZYDIS_MNEMONIC_OUT:
            return fixed(s.immediate ? 10 : 11);
        case ZYDIS_MNEMONIC_AAA:
        case ZYDIS_MNEMONIC_AAS:
        case ZYDIS_MNEMONIC_DAA:
        case ZYDIS_MNEMONIC_DAS:
            return fixed(4);
        case ZYDIS_MNEMONIC_AAM:
            return fixed(17);
        case ZYDIS_MNEMONIC_AAD:
            return fixed(19);
        case ZYDIS_MNEMONIC_BOUND:
            return fixed(10);
        case ZYDIS_MNEMONIC_FWAIT:
            return fixed(6);
        default:
            break;
    }
    if (is_conditional_jump(insn.mnemonic)) {
        return branch(7, 3);
    }
    if (const std::optional<StringClocks> string = string_clocks(insn.mnemonic)) {
        const bool repeat =
            (insn.attributes & (ZYDIS_ATTRIB_HAS_REP | ZYDIS_ATTRIB_HAS_REPE | ZYDIS_ATTRIB_HAS_REPNE)) != 0;
        return repeat ? repeated(string->repeat_base, string->per_repetition) : fixed(string->once);
    }
    InstructionTiming guess = fixed(s.memory ? guess_memory : guess_register);
    guess.kind = TimingKind::unknown;
    return guess;
}

// The instruction's components as the `m` term counts them: every prefix and opcode byte,
// the ModR/M and SIB bytes, the displacement as one and each immediate as one.
std::uint32_t components_of(const ZydisDecodedInstruction& insn) {
    std::uint32_t n = insn.raw.prefix_count;
    n += insn.opcode_map == ZYDIS_OPCODE_MAP_DEFAULT ? 1 : insn.opcode_map == ZYDIS_OPCODE_MAP_0F ? 2 : 3;
    n += (insn.attributes & ZYDIS_ATTRIB_HAS_MODRM) != 0 ? 1 : 0;
    n += (insn.attributes & ZYDIS_ATTRIB_HAS_SIB) != 0 ? 1 : 0;
    n += insn.raw.disp.size != 0 ? 1 : 0;
    n += insn.raw.imm[0].size != 0 ? 1 : 0;
    n += insn.raw.imm[1].size != 0 ? 1 : 0;
    return n;
}

}  // namespace

InstructionTiming instruction_timing(std::span<const std::uint8_t> bytes) {
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_REAL_16, ZYDIS_STACK_WIDTH_16);
    ZydisDecodedInstruction insn;
    std::array<ZydisDecodedOperand, ZYDIS_MAX_OPERAND_COUNT> operands{};
    if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, bytes.data(), bytes.size(), &insn, operands.data()))) {
        InstructionTiming unknown = fixed(guess_register);
        unknown.kind = TimingKind::unknown;
        unknown.length = 1;
        unknown.components = 1;
        return unknown;
    }
    InstructionTiming timing = table_timing(insn, operands.data());
    // The table's counts hold for an address of at most one general register; two add one.
    if (timing.kind != TimingKind::repeated && shape_of(insn, operands.data()).two_registers &&
        insn.mnemonic != ZYDIS_MNEMONIC_LEA) {
        ++timing.clocks;
    }
    timing.length = insn.length;
    timing.components = components_of(insn);
    return timing;
}

std::uint64_t clocks_of(const InstructionTiming& timing, bool taken, std::uint32_t repetitions,
                        std::uint32_t next_components) {
    switch (timing.kind) {
        case TimingKind::transfer:
            return timing.clocks + next_components;
        case TimingKind::branch:
            return taken ? timing.clocks + next_components : timing.not_taken;
        case TimingKind::repeated:
            return timing.clocks + static_cast<std::uint64_t>(timing.per_repetition) * repetitions;
        case TimingKind::fixed:
        case TimingKind::unknown:
            break;
    }
    return timing.clocks;
}

InstructionCounting::Observer CycleEstimate::observer() {
    return [this](LinearAddress at, std::uint32_t length, bool again) { see(at, length, again); };
}

const InstructionTiming& CycleEstimate::decoded(std::uint32_t at, std::uint32_t length) {
    const std::uint32_t n = std::clamp<std::uint32_t>(length, 1, longest_instruction);
    m_bytes.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        m_bytes[i] = m_memory.read8(LinearAddress(at + i));
    }
    Decoded& entry = m_cache[at];
    if (entry.bytes != m_bytes) {
        entry.bytes = m_bytes;
        entry.timing = instruction_timing(m_bytes);
    }
    return entry.timing;
}

void CycleEstimate::see(LinearAddress at, std::uint32_t length, bool again) {
    // The emulator looks at a repeated string instruction once more than it repeats (the last
    // look finds CX run out), so the repetitions are the looks after the first.
    if (again && m_has_pending && m_pending.address == at.value) {
        ++m_pending.repetitions;
        return;
    }
    const InstructionTiming& timing = decoded(at.value, length);
    if (m_has_pending) {
        settle(at.value != m_pending.address + m_pending.timing->length, timing.components);
    }
    m_pending = Pending{&timing, at.value, 0};
    m_has_pending = true;
    ++m_instructions;
    if (timing.kind == TimingKind::unknown) {
        ++m_unknown;
    }
}

void CycleEstimate::settle(bool taken, std::uint32_t next_components) {
    m_clocks += clocks_of(*m_pending.timing, taken, m_pending.repetitions, next_components);
    m_has_pending = false;
}

void CycleEstimate::finish() {
    if (m_has_pending) {
        settle(false, 1);
    }
}

void CycleEstimate::reset() {
    m_has_pending = false;
    m_clocks = 0;
    m_instructions = 0;
    m_unknown = 0;
}

}  // namespace lumo3d::pc98
