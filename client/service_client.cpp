#include "client/service_client.hpp"

namespace lumo3d::client {

void raise_service_interrupt(pc98::Machine& machine, std::uint16_t function, FarPtr block) {
    pc98::Registers& r = machine.cpu();
    r.ax = function;
    r.bx = block.segment;
    r.cx = block.offset;
    machine.interrupt(service_vector);
}

void ServiceClient::set_environment(FarPtr environment) {
    put_far(0, environment);
    call(13);
}

void ServiceClient::normalize_vector(FarPtr source, FarPtr destination) {
    put_far(0, source);
    put_far(4, destination);
    call(32);
}

}  // namespace lumo3d::client
