/* Watches a game start from outside: starts the program given after "--", finds its window on
 * the X display as it is mapped, and reads the window's pixels back again and again until a
 * number of seconds after the start.  The screen it shows at the end is the whole screen; the
 * first picture that matches it (within the pulsing cells) is the first complete screen, and
 * every picture with something on it before that one is a partial frame.
 *
 *   firstframe [--seconds S] [--pause MS] [--dump DIR] -- PROGRAM ARGS...
 *
 * Between two reads the watcher pauses MS milliseconds (default 2): the X server answers one
 * client at a time, and a watcher reading without pause would slow the game's own requests.
 *
 * Prints one line of figures, in milliseconds after the exec:
 *   exec_monotonic_ms=T mapped_ms=M first_content_ms=C complete_ms=W partial_frames=N
 *   pictures=P grabs=G
 * exec_monotonic_ms is the exec on CLOCK_MONOTONIC, to set against the game's own time stamp;
 * a figure that never happened is -1; P distinct pictures were seen among G reads of the
 * window.  --dump writes the first picture with content, the first complete one and the last
 * (sampled, as PPM files) into DIR.  The program gets SIGTERM at the end and is waited for; the
 * exit status is 0 when a complete screen was seen, 1 otherwise.
 *
 * Built by scripts/bench.sh: cc -O2 scripts/firstframe.c -lX11 -lXext */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Pictures are kept sampled every STEP pixels each way: enough to tell a whole screen from a
 * part of it, small enough to keep every picture of a few seconds. */
#define STEP 3
/* A picture differing from the last one in at most this share of the samples that hold
 * something in either is that screen (the pulsing fire and portal cells change a few cells;
 * a missing panel or village is far more). */
#define SAME_SHARE 0.02
/* A sample darker than this in every channel counts as black. */
#define DARK 24

typedef struct
{
    double myMs;
    int myW, myH;       /* sampled size */
    uint32_t *myPixels; /* 0x00RRGGBB */
} PICTURE;

static double nowMs(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void rest(double ms)
{
    if (ms > 0)
        usleep((useconds_t)(ms * 1000.0));
}

static int xerror(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0; /* a window that went away between two requests */
}

static long windowPid(Display *d, Window w)
{
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data && n == 1 && format == 32)
        pid = (long)*(unsigned long *)data;
    if (data)
        XFree(data);
    return pid;
}

static int isGameWindow(Display *d, Window w, pid_t child)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 16)
        return 0;
    if (windowPid(d, w) != (long)child)
        return 0;
    char *name = NULL;
    int ok = XFetchName(d, w, &name) && name && strcmp(name, "Korbalund") == 0;
    if (name)
        XFree(name);
    return ok;
}

static Window findGameWindow(Display *d, pid_t child)
{
    Window root, parent, *kids = NULL, found = 0;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n))
        return 0;
    for (unsigned int i = 0; i < n && !found; i++)
        if (isGameWindow(d, kids[i], child))
            found = kids[i];
    if (kids)
        XFree(kids);
    return found;
}

static int isDark(uint32_t p)
{
    return ((p >> 16) & 0xff) < DARK && ((p >> 8) & 0xff) < DARK && (p & 0xff) < DARK;
}

static long contentSamples(const PICTURE *p)
{
    long n = 0;
    for (long i = 0; i < (long)p->myW * p->myH; i++)
        n += !isDark(p->myPixels[i]);
    return n;
}

/* The share of the samples holding something in either picture in which the two differ; 1
 * when their sizes differ, 0 when both are black. */
static double differingShare(const PICTURE *a, const PICTURE *b)
{
    if (a->myW != b->myW || a->myH != b->myH || a->myW == 0)
        return 1.0;
    long n = (long)a->myW * a->myH, d = 0, held = 0;
    for (long i = 0; i < n; i++) {
        uint32_t pa = a->myPixels[i], pb = b->myPixels[i];
        held += !isDark(pa) || !isDark(pb);
        d += pa != pb;
    }
    return held ? (double)d / (double)held : 0.0;
}

static int samePixels(const PICTURE *a, const PICTURE *b)
{
    return a->myW == b->myW && a->myH == b->myH &&
           memcmp(a->myPixels, b->myPixels, sizeof(uint32_t) * (size_t)a->myW * a->myH) == 0;
}

static void dump(const char *dir, const char *name, const PICTURE *p)
{
    char path[4096];
    snprintf(path, sizeof(path), "%s/%s.ppm", dir, name);
    FILE *f = fopen(path, "wb");
    if (!f)
        return;
    fprintf(f, "P6\n%d %d\n255\n", p->myW, p->myH);
    for (long i = 0; i < (long)p->myW * p->myH; i++) {
        uint32_t v = p->myPixels[i];
        unsigned char rgb[3] = {(unsigned char)(v >> 16), (unsigned char)(v >> 8),
                                (unsigned char)v};
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
}

int main(int argc, char **argv)
{
    double seconds = 3.0, pauseMs = 2.0;
    const char *dumpDir = NULL;
    int i = 1;
    for (; i < argc; i++) {
        if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = atof(argv[++i]);
        else if (strcmp(argv[i], "--pause") == 0 && i + 1 < argc)
            pauseMs = atof(argv[++i]);
        else if (strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dumpDir = argv[++i];
        else if (strcmp(argv[i], "--") == 0) {
            i++;
            break;
        } else {
            fprintf(stderr, "usage: firstframe [--seconds S] [--pause MS] [--dump DIR] -- PROGRAM "
                            "ARGS...\n");
            return 2;
        }
    }
    if (i >= argc) {
        fprintf(stderr, "firstframe: no program to start\n");
        return 2;
    }
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "firstframe: no X display\n");
        return 2;
    }
    XSetErrorHandler(xerror);
    int useShm = XShmQueryExtension(d);

    double t0 = nowMs();
    pid_t child = fork();
    if (child < 0) {
        perror("firstframe: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[i], argv + i);
        _exit(127);
    }

    double mapped = -1, end = t0 + seconds * 1000.0;
    Window w = 0;
    while (!w && nowMs() < end) {
        w = findGameWindow(d, child);
        if (w)
            mapped = nowMs() - t0;
        else {
            int status;
            if (waitpid(child, &status, WNOHANG) == child) {
                fprintf(stderr, "firstframe: the program ended without a window\n");
                return 1;
            }
            rest(pauseMs);
        }
    }

    size_t cap = 4096, count = 0, grabs = 0;
    PICTURE *pictures = calloc(cap, sizeof(PICTURE));
    XImage *image = NULL;
    XShmSegmentInfo shm;
    memset(&shm, 0, sizeof(shm));
    int imageW = 0, imageH = 0;
    while (w && nowMs() < end && count < cap) {
        if (grabs > 0)
            rest(pauseMs);
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, w, &a))
            break;
        if (useShm && (a.width != imageW || a.height != imageH)) {
            if (image) {
                XShmDetach(d, &shm);
                XDestroyImage(image);
                shmdt(shm.shmaddr);
                shmctl(shm.shmid, IPC_RMID, NULL);
            }
            image = XShmCreateImage(d, a.visual, (unsigned)a.depth, ZPixmap, NULL, &shm,
                                    (unsigned)a.width, (unsigned)a.height);
            shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * image->height,
                               IPC_CREAT | 0600);
            shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
            shm.readOnly = False;
            XShmAttach(d, &shm);
            imageW = a.width;
            imageH = a.height;
        }
        XImage *got = NULL;
        if (useShm) {
            if (XShmGetImage(d, w, image, 0, 0, AllPlanes))
                got = image;
        } else {
            got = XGetImage(d, w, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
        }
        double at = nowMs() - t0;
        if (!got)
            continue;
        PICTURE p;
        p.myMs = at;
        p.myW = got->width / STEP;
        p.myH = got->height / STEP;
        p.myPixels = malloc(sizeof(uint32_t) * (size_t)p.myW * (size_t)p.myH);
        for (int y = 0; y < p.myH; y++)
            for (int x = 0; x < p.myW; x++)
                p.myPixels[y * p.myW + x] =
                    (uint32_t)XGetPixel(got, x * STEP + STEP / 2, y * STEP + STEP / 2) & 0xffffff;
        if (!useShm)
            XDestroyImage(got);
        grabs++;
        if (count > 0 && samePixels(&pictures[count - 1], &p)) {
            free(p.myPixels);
            continue;
        }
        pictures[count++] = p;
    }

    double firstContent = -1, complete = -1;
    int partial = 0;
    const PICTURE *last = count ? &pictures[count - 1] : NULL, *firstShown = NULL,
                  *firstWhole = NULL;
    if (last && contentSamples(last) > 0) {
        for (size_t k = 0; k < count; k++) {
            const PICTURE *p = &pictures[k];
            if (contentSamples(p) == 0)
                continue;
            if (!firstShown) {
                firstShown = p;
                firstContent = p->myMs;
            }
            if (differingShare(p, last) <= SAME_SHARE) {
                firstWhole = p;
                complete = p->myMs;
                break;
            }
            partial++;
        }
    }
    printf("exec_monotonic_ms=%.3f mapped_ms=%.1f first_content_ms=%.1f complete_ms=%.1f "
           "partial_frames=%d pictures=%zu grabs=%zu\n",
           t0, mapped, firstContent, complete, partial, count, grabs);
    fflush(stdout);
    if (dumpDir) {
        if (firstShown)
            dump(dumpDir, "first-content", firstShown);
        if (firstWhole)
            dump(dumpDir, "first-complete", firstWhole);
        if (last)
            dump(dumpDir, "last", last);
    }

    kill(child, SIGTERM);
    for (int k = 0; k < 100; k++) {
        if (waitpid(child, NULL, WNOHANG) == child)
            return complete >= 0 ? 0 : 1;
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, NULL, 0);
    return complete >= 0 ? 0 : 1;
}
