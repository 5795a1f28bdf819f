#include "fuzz/call_sequence.hpp"

#include <array>
#include <cstddef>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/byte_reader.hpp"
#include "pc98/dos/dos.hpp"
#include "pc98/machine_fault.hpp"
#include "pc98/memory_map.hpp"
#include "resident/resident_data.hpp"
#include "scene/scene_node.hpp"

namespace lumo3d::fuzz {

namespace {

using pc98::FarPtr;
namespace memory_map = pc98::memory_map;

// The first kilobyte of client memory holds the decoder's own blocks and pointers; records
// the builders lay out come after it (ServiceMachine::allocate).
constexpr std::uint16_t scratch_bytes = 0x400;
// x86 routines of the client: a filler that marks the first byte behind its polygon pointer
// and returns, and one that only returns.
constexpr FarPtr client_code = FarPtr::at(0x2000, 0x0380);
constexpr std::array<std::uint8_t, 13> marking_filler = {0x55,                    // push bp
                                                         0x89, 0xE5,              // mov bp, sp
                                                         0xC4, 0x5E, 0x06,        // les bx, [bp+6]
                                                         0x26, 0xC6, 0x07, 0x5A,  // mov byte es:[bx], 5Ah
                                                         0x5D,                    // pop bp
                                                         0xCB,                    // retf
                                                         0x90};
constexpr std::uint8_t retf_opcode = 0xCB;
// Status flags a client may leave set when it calls: the direction flag among them.
constexpr std::uint16_t random_flags = 0x0CD5;
// The longest parameter block of any function, in bytes.
constexpr std::uint32_t largest_block = 16;

class Player {
public:
    Player(testing::ServiceMachine& m, std::span<const std::uint8_t> input, std::ostream* log)
        : m_m(m), m_in(input), m_log(log) {}

    void play() {
        m_m.start_trace();
        while (!m_in.empty() && m_steps++ < max_steps) {
            if (!step()) {
                return;
            }
        }
    }

private:
    static constexpr int max_steps = 64;

    FarPtr scratch() { return FarPtr::at(0x2000, static_cast<std::uint16_t>(m_in.u16() % scratch_bytes)); }

    // A far pointer to anywhere a parameter block or a record could be meant to lie, but not
    // where a block would read the service's own vector: that holds each resident's entry point,
    // whose bytes differ by where each lies, as the record's place does.
    FarPtr pointer() { return clear_of_service_vector(any_pointer()); }

    static FarPtr clear_of_service_vector(FarPtr p) {
        constexpr std::uint32_t vector_at = 4u * client::service_vector;
        const std::uint32_t at = p.linear().value;
        if (at + largest_block > vector_at && at < vector_at + 4) {
            return FarPtr::at(memory_map::vector_table_segment, static_cast<std::uint16_t>(vector_at - largest_block));
        }
        return p;
    }

    FarPtr any_pointer() {
        const std::uint16_t offset = m_in.u16();
        switch (m_in.below(16)) {
            case 0:
            case 1:
                return scratch();
            case 2:
                return m_made.empty() ? scratch() : m_made[m_in.below(static_cast<std::uint32_t>(m_made.size()))];
            case 3: {
                if (m_made.empty()) {
                    return scratch();
                }
                const FarPtr record = m_made[m_in.below(static_cast<std::uint32_t>(m_made.size()))];
                return record + static_cast<std::uint32_t>(m_in.u8());
            }
            case 4:
                return FarPtr::at(static_cast<std::uint16_t>(0x2000 + m_in.u16() % 0x8000), offset);
            case 5:
                return FarPtr::at(memory_map::client_last_segment, offset);  // runs past the client area
            case 6:
                return FarPtr::at(memory_map::vector_table_segment, static_cast<std::uint16_t>(offset % 0x400));
            case 7:
                // In the resident's record: as a call's block, the same place of each copy's.
                return m_m.resident_data() + static_cast<std::uint32_t>(offset % sizeof(ResidentData));
            case 8: {
                constexpr std::array<std::uint16_t, 5> planes = {
                    memory_map::text_vram_segment, memory_map::plane0_segment, memory_map::plane1_segment,
                    memory_map::plane2_segment, memory_map::plane3_segment};
                return FarPtr::at(planes[m_in.below(planes.size())], offset);
            }
            case 9:
                return FarPtr::at(memory_map::ems_frame_segment, offset);
            case 10:
                return FarPtr::at(static_cast<std::uint16_t>(memory_map::rom_segment + m_in.u16() % 0x1800), offset);
            case 11:
                return FarPtr::at(0xFFFF, offset);
            case 12:
                return FarPtr{};
            case 13:
                return FarPtr::none();
            case 14:
                return client_code;
            default:
                return FarPtr::from_u32(m_in.u32());
        }
    }

    Vector3 vector() { return Vector3{small(), small(), small()}; }
    // Coordinates mostly near the screen, now and then anything.
    std::int16_t small() {
        const std::int16_t v = m_in.i16();
        return m_in.flag() ? v : static_cast<std::int16_t>(v % 700);
    }

    client::ModelDescription model() {
        client::ModelDescription model;
        model.radius = static_cast<std::int32_t>(m_in.u32() % 0x40000);
        model.depth_sort = m_in.i16();
        const std::uint32_t vertices = m_in.below(12);
        for (std::uint32_t i = 0; i < vertices; ++i) {
            model.vertices.push_back(vector());
        }
        const std::uint32_t polygons = m_in.below(6);
        for (std::uint32_t i = 0; i < polygons; ++i) {
            client::PolygonDescription polygon;
            polygon.colour = static_cast<std::int8_t>(m_in.u8());
            polygon.flags = m_in.u8();
            const std::uint32_t corners = m_in.below(5);
            for (std::uint32_t c = 0; c < corners; ++c) {
                polygon.vertex_numbers.push_back(static_cast<std::int16_t>(m_in.u8() % 16 - 2));
            }
            if (m_in.u8() < 16) {
                polygon.last_vertex = static_cast<std::int8_t>(m_in.u8());
            }
            polygon.texture = pointer();
            polygon.texcoords.resize(corners);
            for (auto& t : polygon.texcoords) {
                t = client::TexCoord{m_in.u8(), m_in.u8()};
            }
            polygon.reference_point = vector();
            polygon.normal = vector();
            model.polygons.push_back(std::move(polygon));
        }
        return model;
    }

    client::NodeDescription node(int depth) {
        client::NodeDescription node;
        // Reads one to a statement or a braced list, so that every compiler's build decodes alike.
        const std::int16_t x = small();
        const std::int16_t y = small();
        const std::int32_t far = m_in.u16();
        node.local_position = LongVector3{x, y, far + small()};
        for (auto& v : node.local_rotation.m) {
            if (m_in.u8() < 32) {
                v = m_in.i16();
            }
        }
        node.depth_sort = m_in.i16();
        if (m_in.u8() < 32) {
            node.draw_gate = pointer();
        }
        const std::uint32_t models = m_in.below(4);
        for (std::uint32_t i = 0; i < models; ++i) {
            node.models.push_back(m_models.empty() || m_in.u8() < 32
                                      ? pointer()
                                      : m_models[m_in.below(static_cast<std::uint32_t>(m_models.size()))]);
            node.model_offsets.push_back(vector());
        }
        if (m_in.u8() < 16) {
            node.last_model = static_cast<std::int16_t>(static_cast<std::int8_t>(m_in.u8()));
        }
        const std::uint32_t children = depth < 3 ? m_in.below(4) : 0;
        for (std::uint32_t i = 0; i < children; ++i) {
            node.children.push_back(this->node(depth + 1));
        }
        return node;
    }

    void remember(const client::BuiltNode& built) {
        m_nodes.push_back(built.at);
        m_made.push_back(built.at);
        for (const auto& child : built.children) {
            remember(child);
        }
    }

    // One step; false where the sequence ends.
    bool step() {
        try {
            switch (m_in.below(12)) {
                case 0: {
                    const FarPtr at = scratch();
                    std::vector<std::uint8_t> bytes(m_in.below(32));
                    for (auto& b : bytes) {
                        b = m_in.u8();
                    }
                    m_m.write_block(at, bytes);
                    note("write ", bytes.size(), " bytes at ", text(at), hex(bytes));
                    break;
                }
                case 1: {
                    const FarPtr at = scratch();
                    const FarPtr value = pointer();
                    m_m.write_far(at, value);
                    note("write far ", text(value), " at ", text(at));
                    break;
                }
                case 2: {
                    const FarPtr at = scratch();
                    const std::uint32_t count = m_in.below(16);
                    for (std::uint32_t i = 0; i < count; ++i) {
                        m_m.write16(at + 2 * i, static_cast<std::uint16_t>(small()));
                    }
                    note("write ", count, " words at ", text(at));
                    break;
                }
                case 3:
                case 4:
                    call();
                    break;
                case 5: {
                    const client::EnvironmentCapacity capacity{static_cast<std::uint16_t>(m_in.below(64) * 8),
                                                               static_cast<std::uint16_t>(m_in.below(64) * 8),
                                                               static_cast<std::uint16_t>(m_in.below(64) * 4)};
                    const client::BuiltEnvironment environment = m_m.records().add_environment(capacity);
                    m_made.push_back(environment.record);
                    m_made.push_back(environment.frame_buffer);
                    note("environment at ", text(environment.record));
                    if (m_in.flag()) {
                        m_m.call(13, environment.record);
                    }
                    break;
                }
                case 6: {
                    const FarPtr at = m_m.records().add_model(model());
                    m_models.push_back(at);
                    note("model at ", text(at));
                    m_made.push_back(at);
                    break;
                }
                case 7:
                    remember(m_m.records().add_node(node(0)));
                    note("node tree at ", text(m_nodes.back()), " (its last node)");
                    break;
                case 8: {
                    // A node made a child of another: shared subtrees, and cycles.
                    if (m_nodes.empty()) {
                        break;
                    }
                    const auto pick = [&] { return m_nodes[m_in.below(static_cast<std::uint32_t>(m_nodes.size()))]; };
                    const FarPtr parent = pick();
                    const std::uint32_t slot = m_in.below(4);
                    const FarPtr child = pick();
                    m_m.write_far(parent + scene_node_field::children + 4 * slot, child);
                    note("node ", text(child), " as child ", slot, " of ", text(parent));
                    if (m_in.flag()) {
                        m_m.write16(parent + scene_node_field::last_child, static_cast<std::uint16_t>(slot));
                    }
                    break;
                }
                case 9: {
                    client::SceneDescription scene;
                    scene.camera_position = LongVector3{small(), small(), small()};
                    const std::uint32_t roots = m_in.below(3);
                    for (std::uint32_t i = 0; i < roots; ++i) {
                        scene.roots.push_back(node(1));
                    }
                    const client::BuiltScene built = m_m.records().add_scene(scene);
                    m_made.push_back(built.at);
                    note("scene at ", text(built.at));
                    for (const auto& root : built.roots) {
                        remember(root);
                    }
                    break;
                }
                case 10: {
                    const std::uint32_t ah = 0x40 + m_in.below(0x20);
                    const auto ax = static_cast<std::uint16_t>(ah << 8 | m_in.u8());
                    const std::uint16_t bx = m_in.u16();
                    const std::uint16_t dx = m_in.u16();
                    note("int 67h ax ", ax, " bx ", bx, " dx ", dx);
                    m_m.call_expanded_memory(ax, bx, dx);
                    break;
                }
                default:
                    client_routine();
                    break;
            }
        } catch (const pc98::MachineFault& fault) {
            note("machine fault: ", fault.what());
            return false;
        } catch (const pc98::ProgramExit& exit) {
            note("program exit ", static_cast<int>(exit.status.code));
            return false;
        } catch (const std::runtime_error&) {
            // The builders' client memory is used up: the rest of the input plays on without them.
        }
        return true;
    }

    void call() {
        std::uint16_t function = static_cast<std::uint16_t>(m_in.below(100));
        if (m_in.u8() < 8) {
            function = m_in.u16();
        }
        const FarPtr block = within_record(pointer());
        if (m_in.flag()) {
            pc98::Registers& r = m_m.registers();
            r.dx = m_in.u16();
            r.si = m_in.u16();
            r.di = m_in.u16();
            r.bp = m_in.u16();
            r.ds = m_in.u16();
            r.es = m_in.u16();
            r.flags = static_cast<std::uint16_t>((r.flags & ~random_flags) | (m_in.u16() & random_flags));
        }
        const pc98::Registers& r = m_m.registers();
        note("call ", function, " ", text(block), " dx ", r.dx, " si ", r.si, " di ", r.di, " bp ", r.bp, " ds ", r.ds,
             " es ", r.es, " flags ", r.flags);
        m_m.call(function, block);
    }

    // A block that starts in the resident's record is the same place of each resident's record
    // (ServiceMachine::call); one that runs past the record's end would also read what follows
    // each record, which lies differently in the two builds. Such a block is moved back to end
    // at the record's end.
    // So is one that would read the hook fields, which hold the addresses of each resident's own
    // routines: the service would take their code, unlike in the two builds, as data. That one
    // goes to the record's start.
    FarPtr within_record(FarPtr block) const {
        const std::uint32_t record = m_m.resident_data().linear().value;
        const std::uint32_t at = block.linear().value;
        if (at < record || at - record >= sizeof(ResidentData)) {
            return block;
        }
        const std::uint32_t offset = at - record;
        constexpr std::uint32_t hooks_start = resident_field::state + offsetof(ServiceState, polygon_filler);
        constexpr std::uint32_t hooks_end = resident_field::state + offsetof(ServiceState, object_drawer) + 4;
        static_assert(offsetof(ServiceState, object_drawer) == offsetof(ServiceState, polygon_filler) + 4);
        if (offset + largest_block > hooks_start && offset < hooks_end) {
            return m_m.resident_data();
        }
        constexpr std::uint32_t last_start = sizeof(ResidentData) - largest_block;
        return offset > last_start ? m_m.resident_data() + last_start : block;
    }

    // x86 code of the client at client_code: a filler, a bare RETF, or any bytes.
    void client_routine() {
        switch (m_in.below(3)) {
            case 0:
                m_m.write_block(client_code, marking_filler);
                note("marking filler at ", text(client_code));
                break;
            case 1:
                m_m.write8(client_code, retf_opcode);
                note("retf at ", text(client_code));
                break;
            default: {
                std::vector<std::uint8_t> bytes(m_in.below(16));
                for (auto& b : bytes) {
                    b = m_in.u8();
                }
                m_m.write_block(client_code, bytes);
                note(bytes.size(), " bytes of code at ", text(client_code), hex(bytes));
                break;
            }
        }
    }

    template <typename... Parts>
    void note(const Parts&... parts) {
        if (m_log) {
            (*m_log << ... << parts) << '\n';
        }
    }
    // The bytes as the log shows them after what they are: ": 0A FF ...".
    static std::string hex(std::span<const std::uint8_t> bytes) {
        std::string t = bytes.empty() ? "" : ":";
        for (const std::uint8_t b : bytes) {
            char two[4];
            std::snprintf(two, sizeof two, " %02X", b);
            t += two;
        }
        return t;
    }
    static std::string text(FarPtr p) {
        char t[16];
        std::snprintf(t, sizeof t, "%04X:%04X", p.segment, p.offset);
        return t;
    }

    testing::ServiceMachine& m_m;
    ByteReader m_in;
    std::ostream* m_log;
    int m_steps = 0;
    std::vector<FarPtr> m_made;    // records the builders laid out
    std::vector<FarPtr> m_models;  // models among them
    std::vector<FarPtr> m_nodes;   // nodes among them
};

}  // namespace

void play_call_sequence(testing::ServiceMachine& machine, std::span<const std::uint8_t> input, std::ostream* log) {
    Player(machine, input, log).play();
}

}  // namespace lumo3d::fuzz
