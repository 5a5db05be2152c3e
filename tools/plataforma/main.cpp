// plataforma: a stand-in for the platform's REST API, for tests, benchmarks and the demo.
// Prints "porta N" on standard output once it listens; stops cleanly on SIGINT or SIGTERM.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "opcoes.h"
#include "semente.h"
#include "servidor.h"

using namespace quarvo::plataforma;

int main(int argc, char** argv) {
  Opcoes opcoes;
  try {
    opcoes = lerOpcoes(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n\n" << textoAjuda();
    return 2;
  }
  if (opcoes.ajuda) {
    std::cout << textoAjuda();
    return 0;
  }

  // Signals are taken by one thread with sigwait; every other thread blocks them.
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Started by a test: when the test program dies, so does its server (SIGTERM, a clean stop).
  if (opcoes.testes) {
    const pid_t pai = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != pai) return 0;
  }

  std::unique_ptr<Servidor> servidor;
  int porta = 0;
  try {
    Json semente;
    if (opcoes.semente) {
      std::ifstream in(*opcoes.semente, std::ios::binary);
      if (!in) throw std::runtime_error("Não foi possível abrir a semente " + opcoes.semente->string());
      std::stringstream ss;
      ss << in.rdbuf();
      semente = Json::parse(ss.str(), nullptr, false);
      if (semente.is_discarded())
        throw std::runtime_error("A semente não é um JSON válido: " + opcoes.semente->string());
    } else {
      semente = sementeDemo(opcoes.senhaDemo);
    }
    servidor = std::make_unique<Servidor>(opcoes, lerSemente(semente));
    porta = servidor->ligar();
  } catch (const std::exception& e) {
    std::cerr << "plataforma: " << e.what() << "\n";
    return 1;
  }

  std::printf("porta %d\n", porta);
  std::fflush(stdout);

  std::thread sinal([&] {
    int s = 0;
    sigwait(&sinais, &s);
    servidor->parar();
  });
  servidor->atender();
  // atender returned by itself (the listening socket failed): release the signal thread.
  pthread_kill(sinal.native_handle(), SIGTERM);
  sinal.join();
  return 0;
}
